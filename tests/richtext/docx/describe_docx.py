#!/usr/bin/env python3
"""Reads .docx files with python-docx and prints what they hold as JSON.

Usage: describe_docx.py FILE...  ->  a JSON list, one object per file.

The tests compare this description with the document they wrote, so the
script only reports; it judges nothing. Where python-docx has no public API
(hyperlinks, merges, header rows, numbering) it reads the parsed XML that
python-docx itself loaded.
"""
import json
import sys
import zipfile

import docx
import docx.enum.section
import docx.table
import docx.text.paragraph
import docx.text.run
from docx.oxml.ns import qn

W_T = qn("w:t")


def text_of(element):
    """Text of a paragraph element, hyperlinks included; tabs and breaks
    as \\t and \\n."""
    out = []
    for node in element.iter(W_T, qn("w:tab"), qn("w:br")):
        if node.tag == W_T:
            out.append(node.text or "")
        elif node.tag == qn("w:tab"):
            out.append("\t")
        else:
            out.append("\n")
    return "".join(out)


def val(element, path):
    found = element.find(path) if element is not None else None
    if found is None:
        return None
    return found.get(qn("w:val"), True)


def run_info(run_element, paragraph):
    run = docx.text.run.Run(run_element, paragraph)
    font = run.font
    rpr = run_element.find(qn("w:rPr"))
    shd = rpr.find(qn("w:shd")) if rpr is not None else None
    fonts = rpr.find(qn("w:rFonts")) if rpr is not None else None
    return {
        "text": text_of(run_element),
        "bold": bool(run.bold),
        "italic": bool(run.italic),
        "underline": bool(run.underline),
        "strike": bool(font.strike),
        "size": font.size.pt if font.size is not None else None,
        "color": str(font.color.rgb) if font.color is not None and font.color.type is not None else None,
        "font": font.name,
        "fontEastAsia": fonts.get(qn("w:eastAsia")) if fonts is not None else None,
        "fontCs": fonts.get(qn("w:cs")) if fonts is not None else None,
        "subscript": bool(font.subscript),
        "superscript": bool(font.superscript),
        "shading": shd.get(qn("w:fill")) if shd is not None else None,
        "hasDrawing": run_element.find(qn("w:drawing")) is not None,
    }


def paragraph_info(p_element, parent):
    paragraph = docx.text.paragraph.Paragraph(p_element, parent)
    fmt = paragraph.paragraph_format
    ppr = p_element.find(qn("w:pPr"))
    numpr = ppr.find(qn("w:numPr")) if ppr is not None else None
    runs = []
    links = []
    for child in p_element:
        if child.tag == qn("w:r"):
            runs.append(run_info(child, paragraph))
        elif child.tag == qn("w:hyperlink"):
            rid = child.get(qn("r:id"))
            target = None
            if rid is not None:
                rel = paragraph.part.rels[rid]
                target = rel.target_ref if rel.is_external else None
            links.append({"text": text_of(child), "target": target})
            for r in child.iter(qn("w:r")):
                runs.append(run_info(r, paragraph))
    alignment = fmt.alignment
    return {
        "text": text_of(p_element),
        "alignment": str(alignment).split(" ")[0] if alignment is not None else None,
        "leftIndent": fmt.left_indent.pt if fmt.left_indent is not None else None,
        "rightIndent": fmt.right_indent.pt if fmt.right_indent is not None else None,
        "firstLineIndent": fmt.first_line_indent.pt if fmt.first_line_indent is not None else None,
        "spaceBefore": fmt.space_before.pt if fmt.space_before is not None else None,
        "spaceAfter": fmt.space_after.pt if fmt.space_after is not None else None,
        "lineSpacing": fmt.line_spacing if isinstance(fmt.line_spacing, float) else None,
        "pageBreakBefore": bool(fmt.page_break_before),
        "numId": int(val(numpr, qn("w:numId"))) if numpr is not None else None,
        "ilvl": int(val(numpr, qn("w:ilvl"))) if numpr is not None else None,
        "runs": runs,
        "links": links,
    }


def table_info(tbl_element, parent):
    table = docx.table.Table(tbl_element, parent)
    grid = [int(c.get(qn("w:w"))) for c in tbl_element.find(qn("w:tblGrid")).findall(qn("w:gridCol"))]
    rows = []
    for tr in tbl_element.findall(qn("w:tr")):
        trpr = tr.find(qn("w:trPr"))
        cells = []
        for tc in tr.findall(qn("w:tc")):
            tcpr = tc.find(qn("w:tcPr"))
            vmerge = tcpr.find(qn("w:vMerge")) if tcpr is not None else None
            borders = tcpr.find(qn("w:tcBorders")) if tcpr is not None else None
            shd = tcpr.find(qn("w:shd")) if tcpr is not None else None
            blocks = [child for child in tc if child.tag in (qn("w:p"), qn("w:tbl"))]
            cells.append({
                "text": "\n".join(text_of(p) for p in tc.findall(qn("w:p"))),
                "gridSpan": int(val(tcpr, qn("w:gridSpan")) or 1) if tcpr is not None else 1,
                "vMerge": (vmerge.get(qn("w:val"), "continue") if vmerge is not None else None),
                "vAlign": val(tcpr, qn("w:vAlign")),
                "shading": shd.get(qn("w:fill")) if shd is not None else None,
                "borders": {side.tag.split("}")[1]: {"val": side.get(qn("w:val")), "sz": side.get(qn("w:sz"))}
                            for side in borders} if borders is not None else None,
                "nestedTables": [table_info(t, parent) for t in tc.findall(qn("w:tbl"))],
                "endsWithParagraph": bool(blocks) and blocks[-1].tag == qn("w:p"),
            })
        rows.append({"header": trpr is not None and trpr.find(qn("w:tblHeader")) is not None, "cells": cells})
    # python-docx's own view of the merged grid: the text each position shows.
    shown = []
    for r in range(len(table.rows)):
        shown.append([table.cell(r, c).text for c in range(len(table.columns))])
    tblpr = tbl_element.find(qn("w:tblPr"))
    tbl_borders = tblpr.find(qn("w:tblBorders"))
    return {
        "rows": len(table.rows),
        "cols": len(table.columns),
        "grid": grid,
        "rowInfo": rows,
        "shown": shown,
        "borders": {side.tag.split("}")[1]: {"val": side.get(qn("w:val")), "sz": side.get(qn("w:sz"))}
                    for side in tbl_borders} if tbl_borders is not None else None,
    }


def describe(path):
    with zipfile.ZipFile(path) as archive:
        bad = archive.testzip()
        names = archive.namelist()
    document = docx.Document(path)
    body = document.element.body
    blocks = []
    for child in body:
        if child.tag == qn("w:p"):
            blocks.append({"kind": "paragraph", **paragraph_info(child, document)})
        elif child.tag == qn("w:tbl"):
            blocks.append({"kind": "table", **table_info(child, document)})
    sections = []
    for section in document.sections:
        footer_text = None
        footer_field = None
        sect_pr = section._sectPr
        if sect_pr.find(qn("w:footerReference")) is not None:
            footer = section.footer
            footer_text = "\n".join(p.text for p in footer.paragraphs)
            instr = [n.text for n in footer._element.iter(qn("w:instrText"))]
            footer_field = "".join(instr).strip()
            footer_alignment = str(footer.paragraphs[0].alignment).split(" ")[0]
        else:
            footer_alignment = None
        sections.append({
            "pageWidth": section.page_width.pt,
            "pageHeight": section.page_height.pt,
            "orientation": "landscape" if section.orientation == docx.enum.section.WD_ORIENT.LANDSCAPE
            else "portrait",
            "left": section.left_margin.pt,
            "right": section.right_margin.pt,
            "top": section.top_margin.pt,
            "bottom": section.bottom_margin.pt,
            "footerText": footer_text,
            "footerField": footer_field,
            "footerAlignment": footer_alignment,
        })
    pictures = []
    for rel in document.part.rels.values():
        if rel.reltype.endswith("/image"):
            part = rel.target_part
            pictures.append({"partname": str(part.partname), "contentType": part.content_type,
                             "size": len(part.blob)})
    extents = []
    for extent in body.iter("{http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing}extent"):
        extents.append([int(extent.get("cx")), int(extent.get("cy"))])
    numbering = []
    try:
        numbering_element = document.part.numbering_part.element
    except (KeyError, NotImplementedError):
        numbering_element = None
    if numbering_element is not None:
        abstract = {}
        for a in numbering_element.findall(qn("w:abstractNum")):
            levels = []
            for lvl in a.findall(qn("w:lvl")):
                ind = lvl.find(qn("w:pPr")).find(qn("w:ind"))
                levels.append({"start": int(val(lvl, qn("w:start"))), "numFmt": val(lvl, qn("w:numFmt")),
                               "lvlText": val(lvl, qn("w:lvlText")), "left": int(ind.get(qn("w:left"))),
                               "hanging": int(ind.get(qn("w:hanging")))})
            abstract[a.get(qn("w:abstractNumId"))] = levels
        for num in numbering_element.findall(qn("w:num")):
            numbering.append({"numId": int(num.get(qn("w:numId"))),
                              "levels": abstract[val(num, qn("w:abstractNumId"))]})
    core = document.core_properties
    return {
        "zipBadEntry": bad,
        "entries": names,
        "blocks": blocks,
        "sections": sections,
        "pictures": pictures,
        "extents": extents,
        "numbering": numbering,
        "title": core.title,
        "author": core.author,
    }


def main():
    print(json.dumps([describe(path) for path in sys.argv[1:]], ensure_ascii=False))


if __name__ == "__main__":
    main()
