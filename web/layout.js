// The printed plan layouts: the standard form and the integrative form, each
// as a title, a style sheet and the body HTML (kitParts), and their style
// sheets KITCSS and INTCSS.
// Every text from the plan or the settings goes through Core.esc.
// "var Core" makes the extended object this module's Core when loaded on its
// own in Node; in the page it is the same global object again.
var Core = (function (Core, LIB) {
  "use strict";

  var PLAN_TITLE = "תוכנית חינוכית יחידנית (תח״י)";
  var INT_TITLE = "תח״י אינטגרטיבי";
  // Replaced with the program logo by page assembly.
  var APP_LOGO = "__LOGO__";

  function e(v) { return Core.esc(v); }

  function pupilWord(st) { return st.g === "m" ? "התלמיד" : "התלמידה"; }

  function domName(d) {
    var dm = Core.dom(d);
    return dm ? dm.n : "";
  }

  function methOf(o, m) {
    var t = o.meth && o.meth[m.id];
    return typeof t === "string" ? t : "";
  }

  function footer() {
    return '<div class="ft"><img src="' + APP_LOGO + '" alt="">' + e(Core.CREDIT) + "</div>";
  }

  // The standard style sheet.
  var KITCSS = [
    "*{box-sizing:border-box}",
    "body{margin:0;font-size:10.5pt;line-height:1.45;font-family:\"Segoe UI\",Arial,sans-serif;color:#14203d;direction:rtl;" +
      "-webkit-print-color-adjust:exact;print-color-adjust:exact;background:#e9edf5}",
    ".pg{background:#fff;margin:6mm auto;padding:11mm 12mm 14mm;box-shadow:0 2mm 8mm rgba(0,0,0,.15)}",
    ".ft{margin:6mm 0;text-align:center;font-size:7.5pt;color:#8a93a8}",
    ".ft img{width:4mm;height:4mm;vertical-align:-1mm;margin-left:1mm}",
    "@media print{.ft{position:fixed;left:0;right:0;bottom:4mm;margin:0}}",
    ".tt{display:flex;justify-content:space-between;align-items:flex-end;border-bottom:.8mm solid #c8922e;padding-bottom:2mm;margin-bottom:4mm}",
    ".tt b{font-weight:bold;font-size:20pt;line-height:1.1;font-family:David,\"Frank Ruhl Libre\",serif;color:#0b1d49}",
    ".tt .sc{font-size:9.5pt;color:#5b6884;text-align:left}",
    ".det{display:grid;grid-template-columns:repeat(4,1fr);gap:0;border:.3mm solid #c9d2e5;border-radius:2mm;overflow:hidden;margin-bottom:4mm}",
    ".det>div{padding:1.6mm 3mm;border-bottom:.25mm solid #e1e6f0;border-left:.25mm solid #e1e6f0}",
    ".det .l{display:block;font-size:8pt;color:#5b6884}",
    ".det b{font-size:10.5pt;font-weight:bold}",
    ".team{font-size:10pt;margin-bottom:5mm}",
    ".team b{color:#0b1d49}",
    ".nt{font-size:10pt;margin-bottom:4mm}",
    ".ar{margin-bottom:6mm;break-inside:auto}",
    ".ar h2{margin:0 0 2mm;padding:1.5mm 4mm;border-radius:2mm;background:#0b1d49;color:#f0c04f;font-weight:bold;font-size:14pt;" +
      "font-family:David,serif;break-after:avoid;page-break-after:avoid}",
    ".bx{margin-bottom:2.5mm;padding:2mm 3.5mm;border-right:1.2mm solid #c8922e;background:#fffaf0;border-radius:1.5mm;" +
      "break-inside:avoid;page-break-inside:avoid}",
    ".bx .l{display:block;font-weight:bold;font-size:9pt;color:#8a6414}",
    "table{width:100%;border-collapse:collapse;font-size:9.5pt;margin-top:2mm}",
    "th{background:#1d3a7a;color:#fff;padding:1.6mm 2mm;text-align:right;font-weight:bold;vertical-align:bottom;font-size:9pt}",
    "td{padding:1.8mm 2mm;border:.25mm solid #d5dcea;vertical-align:top;overflow-wrap:anywhere}",
    "thead{display:table-header-group}",
    "tr{break-inside:avoid;page-break-inside:avoid}",
    "td.y{background:#f6f8fc;font-weight:600}",
    ".sig{display:grid;grid-template-columns:repeat(3,1fr);gap:6mm 8mm;margin-top:8mm;break-inside:avoid;page-break-inside:avoid}",
    ".sig>div{border-top:.3mm solid #8a93a8;padding-top:1.5mm;font-size:9pt;color:#5b6884;min-height:14mm}",
    ".nt,.bx,td{white-space:pre-line}"
  ].join("\n");

  // The integrative style sheet.
  var INTCSS = [
    "*{box-sizing:border-box}",
    "body{margin:0;font-size:10pt;line-height:1.45;font-family:Arial,\"Segoe UI\",sans-serif;color:#14203d;direction:rtl;" +
      "-webkit-print-color-adjust:exact;print-color-adjust:exact;background:#e9edf5}",
    ".ip{background:#fff;margin:6mm auto;padding:0 12mm 12mm;box-shadow:0 2mm 8mm rgba(0,0,0,.15)}",
    ".ip+.ip{break-before:page;page-break-before:always}",
    ".ih{display:flex;justify-content:space-between;align-items:center;margin:0 -12mm 5mm;padding:4mm 12mm;background:#faf8f3}",
    ".ih b{font-weight:normal;font-size:19pt;font-family:Arial,sans-serif;color:#1f5f8b;border-bottom:.5mm solid #1f5f8b;padding:0 1mm 1mm 18mm}",
    ".ih img{max-height:16mm;max-width:40mm}",
    ".it{width:100%;border-collapse:collapse;font-size:9.5pt;margin-bottom:5mm}",
    ".it td,.it th{border:.3mm solid #222;padding:1.4mm 2mm;vertical-align:top;text-align:right;overflow-wrap:anywhere}",
    ".it .k{font-weight:bold;background:#faf8f3;white-space:nowrap;width:1%}",
    ".im th{background:#faf8f3;font-weight:bold;vertical-align:middle}",
    ".im td.y{font-weight:bold}",
    ".im td b{font-weight:bold}",
    ".im thead{display:table-header-group}",
    ".im tr{break-inside:avoid;page-break-inside:avoid}",
    ".it td{white-space:pre-line}",
    ".it .sg td{height:14mm}",
    ".ib{border:.3mm solid #222;min-height:28mm;padding:2mm 3mm;margin-bottom:5mm}",
    ".ib .bt{font-size:10pt;color:#1f5f8b;margin-bottom:1mm}",
    ".ft{margin:6mm 0;text-align:center;font-size:7pt;color:#8a93a8}",
    ".ft img{width:3.5mm;height:3.5mm;vertical-align:-1mm;margin-left:1mm}",
    "@media print{.ft{position:fixed;left:0;right:0;bottom:3mm;margin:0}}"
  ].join("\n");

  function printOverride(block) {
    // Cloning the page block's padding onto every printed page keeps pages
    // after the first off the paper's top edge and keeps their content clear
    // of the fixed credit footer.
    return "@media print{body{background:#fff}" + block + "{margin:0;box-shadow:none;width:auto!important;" +
      "box-decoration-break:clone;-webkit-box-decoration-break:clone}}";
  }

  // ---- standard layout ----

  function stdBody(st, wide) {
    var pw = wide ? "297mm" : "210mm";
    var staff = st.staff;
    var h = [];
    h.push('<div class="pg" style="width:' + pw + '">');

    var sc = e(st.school);
    if (st.year) sc += "<br>" + e(st.year);
    h.push('<div class="tt"><b>' + PLAN_TITLE + '</b><div class="sc">' + sc + "</div></div>");

    var det = Core.details(st);
    if (det.length) {
      h.push('<div class="det">' + det.map(function (p) {
        return '<div><span class="l">' + e(p[0]) + "</span><b>" + e(p[1]) + "</b></div>";
      }).join("") + "</div>");
    }

    if (staff.length) {
      h.push('<div class="team"><b>הצוות המטפל: </b>' + staff.map(function (m) { return e(Core.sname(m)); }).join(" · ") + "</div>");
    }
    if (st.notes) h.push('<div class="nt"><b>רקע כללי: </b>' + e(st.notes) + "</div>");

    st.areas.forEach(function (a, k) {
      h.push('<div class="ar"><h2>' + (k + 1) + ". " + e(domName(a.d)) + "</h2>");
      h.push('<div class="bx"><span class="l">קו בסיס</span>' + e(Core.baseOf(a, st)) + "</div>");
      h.push('<div class="bx"><span class="l">מטרת על</span>' + e(Core.goalOf(a, st)) + "</div>");
      if (a.objs.length) {
        var head = '<th style="width:' + (wide ? 22 : 26) + '%">יעד</th>' +
          staff.map(function (m) { return "<th>דרכי עבודה: " + e(Core.sname(m)) + "</th>"; }).join("") +
          '<th style="width:10%">מדד הצלחה</th><th style="width:8%">מועד הערכה</th>';
        var rows = a.objs.map(function (o, i) {
          return '<tr><td class="y">' + (i + 1) + ". " + e(o.t) + "</td>" +
            staff.map(function (m) { return "<td>" + e(methOf(o, m)) + "</td>"; }).join("") +
            "<td>" + e(o.m) + "</td><td>" + e(o.when) + "</td></tr>";
        }).join("");
        h.push("<table><thead><tr>" + head + "</tr></thead><tbody>" + rows + "</tbody></table>");
      }
      h.push("</div>");
    });

    var sig = staff.map(function (m) { return "<div>" + e(Core.sname(m)) + "<br>חתימה:</div>"; });
    if (!staff.some(function (m) { return m.role === "hr"; })) sig.push("<div>הורים<br>חתימה:</div>");
    h.push('<div class="sig">' + sig.join("") + "</div>");

    h.push("</div>");
    h.push(footer());
    return h.join("");
  }

  // ---- integrative layout ----

  function teachersText(st) {
    var named = st.staff.filter(function (m) { return m.name; }).map(function (m) { return m.name; });
    return named.length ? named.join(", ") : st.writer;
  }

  function intHeader(title, logo) {
    // The logo is a validated data URL; escaping leaves a real one unchanged
    // and keeps anything else from closing the attribute.
    return '<div class="ih"><b>' + e(title) + "</b>" +
      (logo ? '<img src="' + e(logo) + '" alt="">' : "<span></span>") + "</div>";
  }

  function intBody(st, set) {
    var title = set.title || INT_TITLE;
    var head = intHeader(title, set.logo);
    var cols = Core.intCols(st.staff);
    var nM = cols.main.length;
    var teachers = teachersText(st);
    var page = function (inner) { return '<div class="ip" style="width:297mm">' + head + inner + "</div>"; };
    var h = [];

    st.areas.forEach(function (a) {
      var inner = '<table class="it"><tbody>' +
        '<tr><td class="k">שם ' + pupilWord(st) + ':</td><td>' + e(st.name) + '</td><td class="k">כיתה:</td><td>' + e(st.grade) +
        '</td><td class="k">שנה״ל:</td><td>' + e(st.year) + "</td></tr>" +
        '<tr><td class="k">תחום:</td><td colspan="3">' + e(domName(a.d)) + '</td><td class="k">מורה:</td><td>' + e(teachers) + "</td></tr>" +
        '<tr><td class="k">קו בסיס:</td><td colspan="5">' + e(Core.baseOf(a, st)) + "</td></tr>" +
        '<tr><td class="k">מטרות על:</td><td colspan="5">' + e(Core.goalOf(a, st)) + "</td></tr>" +
        "</tbody></table>";
      if (a.objs.length) {
        var h1 = '<tr><th rowspan="2" style="width:15%">יעדים</th><th colspan="' + (nM + 1) + '">דרכי הוראה</th>' +
          '<th colspan="2">בקרה והערכה</th><th rowspan="2" style="width:8%">הערות</th></tr>';
        var h2 = "<tr>" + cols.main.map(function (m) { return "<th>" + e(m.label) + "</th>"; }).join("") +
          '<th>אחר</th><th style="width:9%">הערכה מעצבת</th><th style="width:9%">הערכה מסכמת</th></tr>';
        var rows = a.objs.map(function (o) {
          var other = Core.restText(o, cols.rest).map(function (p) {
            return "<b>" + e(p[0]) + "</b> – " + e(p[1]);
          }).join("<br>");
          var summ = [o.m, o.when].filter(function (x) { return x; }).map(e).join(" · ");
          return '<tr><td class="y">' + e(o.t) + "</td>" +
            cols.main.map(function (m) { return "<td>" + e(methOf(o, m)) + "</td>"; }).join("") +
            "<td>" + other + "</td><td></td><td>" + summ + "</td><td></td></tr>";
        }).join("");
        inner += '<table class="it im"><thead>' + h1 + h2 + "</thead><tbody>" + rows + "</tbody></table>";
      }
      h.push(page(inner));
    });

    var sig = st.staff.filter(function (m) { return m.role !== "hr"; })
      .map(function (m) { return "<td>" + e(Core.sname(m)) + "<br>חתימה:</td>"; });
    sig.push("<td>חתימת הורים:</td>");
    h.push(page(
      '<div class="ib"><div class="bt">הערות ושינויים משמעותיים במהלך השנה</div></div>' +
      '<div class="ib"><div class="bt">המלצות</div></div>' +
      '<table class="it"><tbody><tr class="sg">' + sig.join("") + "</tr></tbody></table>"));
    h.push(footer());
    return h.join("");
  }

  // The layout input {student, wide, set} as title, style sheet and body.
  function kitParts(input) {
    var inp = input && typeof input === "object" ? input : {};
    var st = Core.student(inp.student);
    var set = Core.settings(inp.set);
    var title = "תח״י - " + (st.name || "תלמיד");
    if (set.tpl === "int") {
      return {
        title: title,
        css: "@page{size:A4 landscape;margin:0 0 7mm 0}\n" + INTCSS + "\n" + printOverride(".ip"),
        body: intBody(st, set)
      };
    }
    var wide = inp.wide !== false;
    return {
      title: title,
      css: "@page{size:A4 " + (wide ? "landscape" : "portrait") + ";margin:0 0 8mm 0}\n" + KITCSS + "\n" + printOverride(".pg"),
      body: stdBody(st, wide)
    };
  }

  Core.KITCSS = KITCSS;
  Core.INTCSS = INTCSS;
  Core.kitParts = function (input) { return kitParts(input); };
  Core.unpack = function (x) { return x; };
  return Core;
})(typeof Core !== "undefined" ? Core : require("./content.js"), typeof LIB !== "undefined" ? LIB : require("./lib.js"));
if (typeof module !== "undefined" && module.exports) module.exports = Core;
