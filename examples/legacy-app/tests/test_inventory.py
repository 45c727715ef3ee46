import unittest
import tempfile, os

from legacy_app.inventory import Inventory, item
from legacy_app.utils import parse_price, isValidSku


class TestInventory(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mktemp()
        self.inv = Inventory(self.tmp)

    def test_add_and_value(self):
        self.inv.add("ABC-0001", 3, 2.5)
        self.inv.add("ABC-0001", 2, 2.5)
        self.assertEqual(self.inv.items["ABC-0001"].qty, 5)
        self.assertEqual(self.inv.value(), 12.5)

    def test_remove_too_many(self):
        self.inv.add("ABC-0002", 1, 1.0)
        self.assertRaises(ValueError, self.inv.remove, "ABC-0002", 2)

    def test_roundtrip(self):
        self.inv.add("XYZ-1234", 7, 0.99, ["fragile"])
        self.inv.save()
        other = Inventory(self.tmp)
        other.load()
        assert other.items["XYZ-1234"].qty == 7
        assert other.find("fragile")[0].Name == "XYZ-1234"
        os.remove(self.tmp)

    def test_helpers(self):
        assert parse_price("$1,200.50") == 1200.5
        assert parse_price("abc") == None
        assert isValidSku("ABC-0001")


if __name__ == '__main__':
    unittest.main()
