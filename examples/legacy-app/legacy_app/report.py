import sys
import os.path
import csv
from collections import defaultdict, OrderedDict
import time

from legacy_app.inventory import Inventory

LOW_STOCK = 5


def build_report(inv, format="text", out=None, low_stock=LOW_STOCK, include_tags=True, sort_by="name"):
    # build the report lines
    lines = []
    by_tag = defaultdict(list)
    total = 0
    low = []
    names = list(inv.items.keys())
    if sort_by == "name":
        names.sort()
    elif sort_by == "qty":
        names.sort(key=lambda n: inv.items[n].qty)
    elif sort_by == "value":
        names.sort(key=lambda n: inv.items[n].TotalValue(), reverse=True)
    else:
        print("unknown sort key %s, using name" % sort_by)
        names.sort()
    for name in names:
        it = inv.items[name]
        total = total + it.TotalValue()
        if it.qty < low_stock:
            low.append(name)
        if include_tags:
            for t in it.tags:
                by_tag[t].append(name)
        if format == "text":
            lines.append("%-20s %5d %10.2f" % (name, it.qty, it.TotalValue()))
        elif format == "csv":
            lines.append(",".join([name, str(it.qty), str(it.price)]))
        elif format == "html":
            lines.append("<tr><td>" + name + "</td><td>" + str(it.qty) + "</td></tr>")
        else:
            raise Exception("bad format " + format)
    if format == "text":
        lines.append("-" * 37)
        lines.append("%-20s %16.2f" % ("TOTAL", total))
        if len(low) > 0:
            lines.append("")
            lines.append("Low stock: " + ", ".join(low))
        if include_tags and len(by_tag) > 0:
            lines.append("")
            for t in sorted(by_tag.keys()):
                lines.append("[%s] %s" % (t, " ".join(by_tag[t])))
    elif format == "html":
        lines.insert(0, "<table>")
        lines.append("</table>")
    text = "\n".join(lines)
    if out == None:
        print(text)
    else:
        fh = open(out, "w")
        fh.write(text)
        fh.close()
    return text


def export_csv(inv, path):
    with open(path, "w", newline="") as fh:
        w = csv.writer(fh)
        w.writerow(["name", "qty", "price"])
        for name, it in inv.items.items():
            w.writerow([name, it.qty, it.price])


def timestamp():
    return time.strftime("%Y-%m-%d %H:%M")
