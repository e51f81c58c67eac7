#!/usr/bin/env python3
"""Makes the page factors.html: the window's form description, the page's template, style and
scripts and the WebAssembly module, in one file that works from any static host or from disk.

The layout has one source, app/Unit1.ui: every control of the page is made here from its entry
there (class, name, place and size, caption or text, read-only, tooltip settings, accessible
name), in the description's order. The page's tab order is the document's order, so the edits
must come in the description in the order of its tab stops.

  make_page.py --ui app/Unit1.ui --icon mainicon.svg --template page.html --css page.css \\
               --css tools.css --tools tools.html --script separator.js --script page.js \\
               --script tools.js --core factors_core.js --wasm factors_core.wasm \\
               --inflate inflate.js --out factors.html

The module's code goes in compressed (raw DEFLATE, in base64) and is unpacked by inflate.js before
the module starts: the page holds it at about a third of its size.
"""

import argparse
import base64
import html
import json
import sys
import zlib
import xml.etree.ElementTree as ET

# The longest text a user can put into an input, far beyond any real entry (the calculator reads
# the first 255 characters), so that a huge paste is cut here and every key stays instant.
kMaxInputLength = 32767

# The keyboard a phone offers for each input: digits for N, digits and a separator for the rate.
kInputModes = {"Edit1": "numeric", "Edit2": "decimal"}

# The stand-ins for the window's designed fonts, as the desktop program substitutes them.
FONT_STAND_INS = {
    "System": '"DejaVu Sans Condensed", "DejaVu Sans", sans-serif',
    "MS Sans Serif": '"DejaVu Sans", sans-serif',
}


def prop(widget, name):
    """The value element of a widget's property, or None."""
    for p in widget.findall("property"):
        if p.get("name") == name:
            return p[0]
    return None


def text_prop(widget, name, default=""):
    value = prop(widget, name)
    if value is None:
        return default
    return value.text or ""


def number_prop(widget, name):
    value = prop(widget, name)
    if value is None:
        raise SystemExit(f"make_page: {widget.get('name')} has no property {name}")
    return int(value.text)


def bool_prop(widget, name):
    value = prop(widget, name)
    return value is not None and value.text == "true"


def geometry(widget):
    rect = prop(widget, "geometry")
    return [int(rect.find(k).text) for k in ("x", "y", "width", "height")]


def read_form(path):
    root = ET.parse(path).getroot()
    form = root.find("widget")
    tab_order = [t.text for t in root.findall("tabstops/tabstop")]
    controls = []
    for w in form.findall("widget"):
        cls = w.get("class")
        name = w.get("name")
        left, top, width, height = geometry(w)
        control = {"name": name, "left": left, "top": top, "width": width, "height": height}
        if cls == "vcl::TLabel":
            control["kind"] = "label"
            control["caption"] = text_prop(w, "caption")
        elif cls == "vcl::TEdit":
            control["kind"] = "edit"
            control["text"] = text_prop(w, "text")
            control["readOnly"] = bool_prop(w, "readOnly")
            control["showHint"] = bool_prop(w, "ShowHint")
            control["hint"] = text_prop(w, "Hint")
            control["accessibleName"] = text_prop(w, "accessibleName")
            if name not in tab_order:
                raise SystemExit(f"make_page: {name} is not among the tab stops")
            control["tabOrder"] = tab_order.index(name)
        else:
            raise SystemExit(f"make_page: {name} is of class {cls}, which the page cannot show")
        controls.append(control)
    edits = [c["name"] for c in controls if c["kind"] == "edit"]
    if edits != sorted(edits, key=lambda name: tab_order.index(name)):
        raise SystemExit("make_page: the edits are not in the order of the tab stops, "
                         "which the page's tab order follows")
    font = text_prop(form, "FontName")
    return {
        "caption": text_prop(form, "windowTitle"),
        "width": number_prop(form, "Width"),
        "height": number_prop(form, "Height"),
        "fontFamily": FONT_STAND_INS.get(font, '"' + font + '", sans-serif'),
        "fontHeight": abs(number_prop(form, "FontHeight")),
        "textHeight": number_prop(form, "TextHeight"),
        "hintFontFamily": FONT_STAND_INS["MS Sans Serif"],
        "controls": controls,
    }


def control_html(c):
    if c["kind"] == "label":
        return f'<div class="label" id="{c["name"]}">{html.escape(c["caption"])}</div>'
    attrs = [
        f'id="{c["name"]}"',
        'class="edit"',
        'type="text"',
        'autocomplete="off"',
        'spellcheck="false"',
        f'value="{html.escape(c["text"])}"',
        f'aria-label="{html.escape(c["accessibleName"])}"',
    ]
    if c["readOnly"]:
        attrs.append("readonly")
    else:
        attrs.append(f'maxlength="{kMaxInputLength}"')
        if c["name"] in kInputModes:
            attrs.append(f'inputmode="{kInputModes[c["name"]]}"')
    if c["showHint"]:
        attrs.append(f'data-hint="{html.escape(c["hint"])}"')
    if c["hint"]:
        attrs.append(f'aria-description="{html.escape(c["hint"])}"')
    field = "<input " + " ".join(attrs) + ">"
    if not c["readOnly"]:
        return field
    # What a result field shows in place of a text too long for it, while it has no focus; the
    # field itself keeps the whole text for copying and for a screen reader.
    return field + f'<div class="shown" id="{c["name"]}-shown" aria-hidden="true"></div>'


def layout_css(form, scale=lambda v: v):
    """The window's places and sizes, for a view as wide as the window, and each control's name
    as its place in the narrow view's grid, with its designed width for that view's line breaks."""
    wide = [f'#client{{font-size:{scale(form["fontHeight"])}px}}']
    every = []
    for c in form["controls"]:
        selector = f'#{c["name"]}'
        if c["kind"] == "edit" and c["readOnly"]:
            selector += f',#{c["name"]}-shown'
        wide.append(f'{selector}{{left:{scale(c["left"])}px;top:{scale(c["top"])}px;'
                    f'width:{scale(c["width"])}px;height:{scale(c["height"])}px}}')
        every.append(f'{selector}{{grid-area:{c["name"]};--designed-width:{c["width"]}}}')
    return ("\n".join(every) + f'\n@media (min-width: {form["width"]}px) {{\n' +
            "\n".join(wide) + "\n}")


def inline_script(source, name):
    # An inline script ends at the first "</script" whatever the JavaScript around it means, and
    # "<!--" changes how the page reads the rest of it.
    for marker in ("</script", "<!--"):
        if marker in source.lower():
            raise SystemExit(f"make_page: {name} holds '{marker}', which an inline script cannot")
    return "<script>\n" + source + "\n</script>"


def main():
    parser = argparse.ArgumentParser(description="Makes the one-file page of the calculator.")
    parser.add_argument("--ui", required=True)
    parser.add_argument("--icon", required=True)
    parser.add_argument("--template", required=True)
    parser.add_argument("--css", action="append", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--script", action="append", default=[])
    parser.add_argument("--core", required=True)
    parser.add_argument("--wasm", required=True)
    parser.add_argument("--inflate", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    form = read_form(args.ui)
    with open(args.template, encoding="utf-8") as f:
        page = f.read()
    css = ""
    for path in args.css:
        with open(path, encoding="utf-8") as f:
            css += f.read()
    with open(args.tools, encoding="utf-8") as f:
        tools = f.read()
    with open(args.core, encoding="utf-8") as f:
        core = f.read()
    with open(args.wasm, "rb") as f:
        wasm = f.read()
    with open(args.inflate, encoding="utf-8") as f:
        inflate = f.read()
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    deflated = base64.b64encode(packer.compress(wasm) + packer.flush()).decode("ascii")
    # The module compiles from the unpacked bytes at once, and never looks for a file of its own.
    core_start = ("createFactorsCore = (function (create) {\n"
                  "  return function (module) {\n"
                  f"    module.wasmBinary = inflateBase64(FACTORS_WASM, {len(wasm)});\n"
                  "    return create(module);\n"
                  "  };\n"
                  "})(createFactorsCore);")
    scripts = []
    for path in args.script:
        with open(path, encoding="utf-8") as f:
            scripts.append(f.read())

    css = (css.replace("@FONT_FAMILY@", form["fontFamily"])
              .replace("@FONT_SIZE@", f'{form["fontHeight"]}px')
              .replace("@HINT_FONT_FAMILY@", form["hintFontFamily"])
              .replace("@CLIENT_WIDTH@", f'{form["width"]}px')
              .replace("@CLIENT_HEIGHT@", f'{form["height"]}px')
              .replace("@FONT_HEIGHT@", str(form["fontHeight"]))
              .replace("@NARROW@", f'{form["width"] - 0.02}px'))
    # What the script needs to scale the layout as the window does.
    form_json = json.dumps({
        "width": form["width"],
        "fontHeight": form["fontHeight"],
        "textHeight": form["textHeight"],
        "controls": [{k: c[k] for k in ("name", "left", "top", "width", "height")}
                     for c in form["controls"]],
    }, ensure_ascii=True)
    with open(args.icon, "rb") as f:
        icon = "data:image/svg+xml;base64," + base64.b64encode(f.read()).decode("ascii")
    replacements = {
        "@TITLE@": html.escape(form["caption"]),
        "@ICON@": icon,
        "@STYLE@": css,
        "@LAYOUT@": layout_css(form),
        "@CONTROLS@": "\n".join(control_html(c) for c in form["controls"]),
        "@TOOLS@": tools,
        "@SCRIPTS@": "\n".join([
            inline_script("const FORM = " + form_json + ";", "the form"),
            inline_script("const FACTORS_WASM = '" + deflated + "';", "the module's code"),
            inline_script(inflate, args.inflate),
            inline_script(core, args.core),
            inline_script(core_start, "the module's start"),
            inline_script("\n".join(scripts), "the page's script"),
        ]),
    }
    for key, value in replacements.items():
        if key not in page:
            raise SystemExit(f"make_page: the template holds no {key}")
        page = page.replace(key, value)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    sys.exit(main())
