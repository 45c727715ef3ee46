import os, sys
import json
from datetime import datetime

DEFAULT_STORE = os.path.join(os.path.expanduser("~"), ".inventory.json")


class item(object):
    def __init__(self, Name, qty, price, tags=[]):
        self.Name = Name
        self.qty = qty
        self.price = price
        self.tags = tags
        self.added = datetime.now()

    def TotalValue(self):
        return self.qty * self.price

    def __repr__(self):
        return "item(%s, %d)" % (self.Name, self.qty)


class Inventory:
    def __init__(self, path=DEFAULT_STORE):
        self.path = path
        self.items = {}

    def load(self):
        try:
            f = open(self.path)
            data = json.load(f)
            f.close()
        except:
            print("could not read " + self.path)
            return
        for name in data.keys():
            entry = data[name]
            self.items[name] = item(name, entry["qty"], entry["price"], entry.get("tags", []))

    def save(self):
        data = {}
        for name, it in self.items.items():
            data[name] = {"qty": it.qty, "price": it.price, "tags": it.tags}
        f = open(self.path, "w")
        f.write(json.dumps(data, indent=2))
        f.close()

    def add(self, name, qty, price, tags=None):
        if name in self.items.keys():
            self.items[name].qty = self.items[name].qty + qty
        else:
            self.items[name] = item(name, qty, price, tags or [])
        return True

    def remove(self, name, qty):
        if not name in self.items:
            raise Exception("no such item: %s" % name)
        it = self.items[name]
        if it.qty < qty:
            raise ValueError("only {} left of {}".format(it.qty, name))
        it.qty -= qty
        if it.qty == 0:
            del self.items[name]

    def find(self, tag):
        result = []
        for it in self.items.values():
            if tag in it.tags:
                result.append(it)
        return result

    def value(self):
        return sum([it.TotalValue() for it in self.items.values()])
