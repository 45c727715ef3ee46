from legacy_app.inventory import *
from legacy_app.report import build_report

__version__ = '2.3.1'
