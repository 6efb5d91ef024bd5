// A small strict reader for the layout markup: builds an element tree from
// the HTML that kitParts writes and fails on any tag that is not closed in
// order, so malformed output shows up as an error rather than a wrong count.
"use strict";

const VOID = new Set(["br", "img"]);
const ENT = { amp: "&", lt: "<", gt: ">", quot: '"', "#39": "'" };

function decode(s) {
  return s.replace(/&(amp|lt|gt|quot|#39);/g, (_, n) => ENT[n]);
}

function parse(html) {
  const root = { tag: "#root", attrs: {}, kids: [] };
  const stack = [root];
  const re = /<(\/?)([a-z0-9]+)((?:\s+[a-z-]+="[^"]*")*)\s*>|([^<]+)|(<)/g;
  let m;
  while ((m = re.exec(html))) {
    const top = stack[stack.length - 1];
    if (m[5]) throw new Error("stray < at " + m.index);
    if (m[4] !== undefined) {
      if (m[4].includes(">")) throw new Error("stray > in text at " + m.index);
      top.kids.push({ text: decode(m[4]) });
      continue;
    }
    const tag = m[2];
    if (m[1]) {
      if (top.tag !== tag) throw new Error("</" + tag + "> closes <" + top.tag + "> at " + m.index);
      stack.pop();
      continue;
    }
    const attrs = {};
    m[3].replace(/([a-z-]+)="([^"]*)"/g, (_, k, v) => { attrs[k] = decode(v); });
    const el = { tag, attrs, kids: [] };
    top.kids.push(el);
    if (!VOID.has(tag)) stack.push(el);
  }
  if (stack.length !== 1) throw new Error("unclosed <" + stack[stack.length - 1].tag + ">");
  return root;
}

function all(node, pred, out = []) {
  for (const k of node.kids || []) {
    if (k.tag && pred(k)) out.push(k);
    if (k.tag) all(k, pred, out);
  }
  return out;
}

function hasClass(el, c) {
  return (el.attrs.class || "").split(/\s+/).includes(c);
}

const byClass = (node, c) => all(node, (el) => hasClass(el, c));
const byTag = (node, t) => all(node, (el) => el.tag === t);
const kids = (el, t) => el.kids.filter((k) => k.tag && (!t || k.tag === t));

// Text content; a <br> reads as a line feed.
function text(node) {
  if (node.text !== undefined) return node.text;
  if (node.tag === "br") return "\n";
  return (node.kids || []).map(text).join("");
}

module.exports = { parse, all, byClass, byTag, kids, text, hasClass };
