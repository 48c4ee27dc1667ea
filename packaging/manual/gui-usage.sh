#!/bin/sh
# What help2man reads for the desktop program's manual page. The program itself takes
# no options (everything after its name is one image path), so its usage is given here.
# usage: gui-usage.sh --help
case ${1:-} in
  --version) echo "quorvane" ;;
  *) echo "Usage: quorvane [IMAGE]" ;;
esac
