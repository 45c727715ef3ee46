# generated file, do not edit
import sys,os
X=1
