import sys
import argparse
from legacy_app import inventory, report
from legacy_app.utils import *


def main(argv=None):
    parser = argparse.ArgumentParser(description="warehouse stock keeping")
    parser.add_argument("command", choices=["add", "remove", "report", "value"])
    parser.add_argument("name", nargs="?")
    parser.add_argument("--qty", type=int, default=1)
    parser.add_argument("--price", default="0")
    parser.add_argument("--format", default="text")
    args = parser.parse_args(argv)

    inv = inventory.Inventory()
    inv.load()
    if args.command == "add":
        if not isValidSku(args.name):
            print("warning: %s does not look like a SKU" % args.name)
        inv.add(args.name, args.qty, parse_price(args.price))
        inv.save()
    elif args.command == "remove":
        try:
            inv.remove(args.name, args.qty)
        except Exception as e:
            print("error: " + str(e))
            sys.exit(1)
        inv.save()
    elif args.command == "report":
        report.build_report(inv, format=args.format)
    elif args.command == "value":
        print("Total value: %.2f" % inv.value())
    return 0


if __name__ == "__main__":
    sys.exit(main())
