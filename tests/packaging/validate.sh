#!/bin/bash
# Runs a validator on a packaging file; skips (ctest's SKIP_RETURN_CODE) when it is not installed.
# Usage: validate.sh desktop FILE | validate.sh metainfo FILE
case $1 in
    desktop) tool=(desktop-file-validate "$2") ;;
    metainfo) tool=(appstreamcli validate --no-net "$2") ;;
    *) echo "usage: $0 desktop|metainfo FILE"; exit 2 ;;
esac
if ! command -v "${tool[0]}" >/dev/null; then
    echo "SKIP: ${tool[0]} is not installed"
    exit 77
fi
"${tool[@]}"
