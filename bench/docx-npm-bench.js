// Builds the same Word documents as the C++ writer with the npm package
// "docx", for the comparison in docx_bench: each argument is a model JSON
// file; prints "rows=N ms=X" with the median time of turning the model into
// the bytes of a .docx (the object tree and the packing both counted).
// Usage: node bench/docx-npm-bench.js model.json...
"use strict";
const fs = require("fs");
const path = require("path");
const D = require(path.join(__dirname, "..", "node_modules", "docx"));

const HEX6 = /^[0-9A-Fa-f]{6}$/;

function runsOf(runs, defSize) {
  const out = [];
  for (const r of runs || []) {
    if (r.img) {
      const m = /^data:image\/(png|jpeg);base64,(.+)$/.exec(r.img);
      if (!m) continue;
      const w = r.w >= 1 && r.w <= 500 ? r.w : 80;
      const h = r.h >= 1 && r.h <= 700 ? r.h : w;
      out.push(new D.ImageRun({ type: m[1] === "png" ? "png" : "jpg", data: Buffer.from(m[2], "base64"),
        transformation: { width: w * 4 / 3, height: h * 4 / 3 } }));
      continue;
    }
    const size = r.size >= 1 && r.size <= 96 ? r.size : defSize;
    // One run per line, each after the first opening with a line break.
    String(r.text || "").split("\n").forEach((text, i) => out.push(new D.TextRun({
      text, break: i ? 1 : undefined,
      bold: !!r.b, color: HEX6.test(r.color || "") ? r.color : undefined, size: size * 2,
      rightToLeft: true, font: "Arial",
    })));
  }
  return out;
}

function para(runs, opts) {
  return new D.Paragraph({
    children: runsOf(runs, opts.size), bidirectional: true, heading: opts.heading,
    spacing: { before: 0, after: opts.after * 20 }, keepNext: !!opts.keep,
    alignment: opts.align === "center" ? D.AlignmentType.CENTER : undefined,
  });
}

function table(b, wide) {
  const text = wide ? 15130 : 10200;
  let cols = 0;
  for (const row of b.rows || []) cols = Math.max(cols, row.reduce((n, c) => n + (c.span >= 2 ? c.span : 1), 0));
  if (!cols) return [];
  const grid = [];
  for (let i = 0; i < cols; i++) grid.push(b.widths && b.widths[i] > 0 ? Math.floor(b.widths[i] * text / 100) : Math.floor(text / cols));
  const style = b.border === "dashed" ? D.BorderStyle.DASHED : D.BorderStyle.SINGLE;
  const edge = { style, size: 6, space: 0, color: "9A9A9A" };
  const rows = (b.rows || []).map((row, r) => {
    const cells = [];
    for (let col = 0, i = 0; col < cols; i++) {
      const c = row[i] || {};
      const span = Math.min(c.span >= 2 ? c.span : 1, cols - col);
      const width = grid.slice(col, col + span).reduce((a, x) => a + x, 0);
      col += span;
      const paras = (c.paras && c.paras.length ? c.paras : [[]]).map((p) =>
        para(p, { size: 11, after: 2, keep: b.keep && r + 1 < b.rows.length, align: b.center ? "center" : "" }));
      cells.push(new D.TableCell({
        children: paras, width: { size: width, type: D.WidthType.DXA }, columnSpan: span > 1 ? span : undefined,
        verticalMerge: c.vmerge === "restart" ? D.VerticalMergeType.RESTART : c.vmerge === "continue" ? D.VerticalMergeType.CONTINUE : undefined,
        shading: HEX6.test(c.shade || "") ? { type: D.ShadingType.CLEAR, color: "auto", fill: c.shade } : undefined,
        verticalAlign: b.center ? D.VerticalAlign.CENTER : undefined,
      }));
    }
    return new D.TableRow({
      children: cells, cantSplit: true, tableHeader: r === 0 && !!b.head,
      height: b.height > 0 ? { value: b.height * 20, rule: D.HeightRule.ATLEAST } : undefined,
    });
  });
  return [
    new D.Table({
      rows, columnWidths: grid, width: { size: text, type: D.WidthType.DXA }, layout: D.TableLayoutType.FIXED,
      visuallyRightToLeft: true,
      borders: { top: edge, left: edge, bottom: edge, right: edge, insideHorizontal: edge, insideVertical: edge },
      margins: { top: 60, bottom: 60, left: 100, right: 100 },
    }),
    para([], { size: 12, after: 4 }),
  ];
}

function documentOf(model) {
  const wide = !!model.wide;
  const children = [];
  for (const b of model.blocks || []) {
    if (b.t === "p") children.push(para(b.runs, { size: 12, after: b.space > 0 ? b.space : 6, keep: b.keep, align: b.align }));
    else if (b.t === "h1") children.push(para(b.runs, { size: 22, after: 8, heading: D.HeadingLevel.HEADING_1, align: b.align }));
    else if (b.t === "h2") children.push(para(b.runs, { size: 15, after: 6, heading: D.HeadingLevel.HEADING_2, align: b.align }));
    else if (b.t === "break") children.push(new D.Paragraph({ bidirectional: true, children: [new D.PageBreak()] }));
    else if (b.t === "table") children.push(...table(b, wide));
  }
  return new D.Document({
    title: model.title || "", creator: "Pravik · Torvane",
    styles: { default: { document: { run: { font: "Arial", size: 24 }, paragraph: { spacing: { after: 120, line: 276 } } } } },
    sections: [{
      properties: { page: {
        size: { width: wide ? 16838 : 11906, height: wide ? 11906 : 16838, orientation: wide ? D.PageOrientation.LANDSCAPE : D.PageOrientation.PORTRAIT },
        margin: { top: 850, right: 850, bottom: 850, left: 850, header: 400, footer: 400, gutter: 0 },
      } },
      footers: { default: new D.Footer({ children: [para([{ text: model.credit || "", color: "7A7A86", size: 9 }], { size: 9, after: 0, align: "center" })] }) },
      children,
    }],
  });
}

async function timeOne(model) {
  const t0 = process.hrtime.bigint();
  const buf = await D.Packer.toBuffer(documentOf(model));
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  if (!buf.length) throw new Error("empty package");
  return ms;
}

async function main() {
  for (const file of process.argv.slice(2)) {
    const model = JSON.parse(fs.readFileSync(file, "utf8"));
    const table = (model.blocks || []).find((b) => b.t === "table");
    const rows = table ? table.rows.length - 1 : 0;  // without the header row
    await timeOne(model);  // warm-up
    const times = [];
    for (let i = 0; i < 5; i++) times.push(await timeOne(model));
    times.sort((a, b) => a - b);
    console.log(`npm docx: rows=${rows} ms=${times[2].toFixed(2)}`);
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
