#!/usr/bin/env python3
"""Reads the state a Standalone app saved in its settings file.

values SETTINGS      prints the parameter values of the state the app saved, one "id value" a line,
                     each value as %g writes it
window-x SETTINGS    prints the left edge of the window's place the app saved
"""
import sys
import xml.etree.ElementTree as ElementTree

# The framework's own base64: this alphabet, six bits a character, least significant bits first.
FRAMEWORK_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def framework_base64(text):
    size, _, characters = text.partition(".")
    number = 0
    for position, character in enumerate(characters):
        number |= FRAMEWORK_BASE64.index(character) << (6 * position)
    size = int(size)
    return (number & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def values(settings_file):
    saved = ElementTree.parse(settings_file).getroot()
    state = next((v.get("val") for v in saved.iter("VALUE") if v.get("name") == "filterState"), None)
    if state is None:
        sys.exit("standalone-state: no saved plug-in state in " + settings_file)
    document = ElementTree.fromstring(framework_base64(state).rstrip(b"\0"))
    for parameter in document.iter("PARAM"):
        print(parameter.get("id"), f"{float(parameter.get('value')):g}")


def window_x(settings_file):
    saved = ElementTree.parse(settings_file).getroot()
    x = next((v.get("val") for v in saved.iter("VALUE") if v.get("name") == "windowX"), None)
    if x is None:
        sys.exit("standalone-state: no window position in " + settings_file)
    print(int(x))


if __name__ == "__main__":
    commands = {"values": values, "window-x": window_x}
    if len(sys.argv) == 3 and sys.argv[1] in commands:
        commands[sys.argv[1]](sys.argv[2])
    else:
        sys.exit(__doc__)
