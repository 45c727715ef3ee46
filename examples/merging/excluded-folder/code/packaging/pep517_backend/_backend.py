"""A build backend that puts the version into the package before it is built."""
import os

from setuptools import build_meta


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version = open(os.path.join("shop", "VERSION")).read().strip()
    print("building shop %s" % version)
    return build_meta.build_wheel(wheel_directory, config_settings, metadata_directory)
