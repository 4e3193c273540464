"""Writes zip-based Office layouts into a folder, made by Python's zipfile
as an outside referee of the directory's layout: document.docx, book.xlsx
and plain.zip (neither part name)."""
import sys
import zipfile
from pathlib import Path

LAYOUTS = {
    "document.docx": ["[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/styles.xml"],
    "book.xlsx": ["[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/worksheets/sheet1.xml",
                  "xl/worksheets/sheet2.xml"],
    "plain.zip": ["readme.txt", "data/table.csv", "word/other.xml"],
}

folder = Path(sys.argv[1])
for name, parts in LAYOUTS.items():
    with zipfile.ZipFile(folder / name, "w", zipfile.ZIP_DEFLATED) as archive:
        for part in parts:
            archive.writestr(part, "<x>" + part * 20 + "</x>")
