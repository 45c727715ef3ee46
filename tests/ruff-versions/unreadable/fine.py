"""A file that parses."""

LIMIT = 3


def over(count: int) -> bool:
    """Tell whether the count is over the limit."""
    return count > LIMIT
