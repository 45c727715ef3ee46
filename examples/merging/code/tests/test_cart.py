from shop.cart import Cart


def test_total():
    cart = Cart()
    cart.add("tea", 300)
    assert cart.total() == 300
