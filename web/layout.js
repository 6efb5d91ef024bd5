// The printed plan layouts: the standard form and the integrative form, each
// as a title, a style sheet and the body HTML (kitParts), and their style
// sheets KITCSS and INTCSS. The texts come from Core.content (content.js);
// this file only turns them into markup. Every text goes through Core.esc.
// "var Core" makes the extended object this module's Core when loaded on its
// own in Node; in the page it is the same global object again.
var Core = (function (Core, LIB) {
  "use strict";

  // Replaced with the program logo by page assembly.
  var APP_LOGO = "__LOGO__";

  function e(v) { return Core.esc(v); }

  // A date (day.month.year) never breaks across lines, however narrow its column.
  var DATE_RE = /\d{1,2}\.\d{1,2}\.\d{2,4}/g;
  function et(v) { return e(v).replace(DATE_RE, '<span class="nw">$&</span>'); }

  // A cell of text lines, each escaped, one line break between them.
  function lines(l) { return l.map(et).join("<br>"); }

  function footer(credit) {
    return '<div class="ft"><img src="' + APP_LOGO + '" alt="">' + e(credit) + "</div>";
  }

  // The accommodations in either template: a group's heading (with the
  // section's heading before the first group) stays with the group's first
  // item, and no item breaks across pages.
  var ACCCSS = [
    ".acc{margin-bottom:5mm}",
    ".acc .ak{break-inside:avoid;page-break-inside:avoid}",
    ".acc h3{margin:2.5mm 0 1mm;font-size:11pt;font-weight:bold}",
    ".acc ul{margin:0;padding:0 5mm 0 0}",
    ".acc li{margin:0 0 1.2mm;break-inside:avoid;page-break-inside:avoid}",
    ".acc .sj{font-size:9pt;color:#5b6884;white-space:nowrap}"
  ].join("\n");

  // The standard style sheet.
  var KITCSS = [
    "*{box-sizing:border-box}",
    "body{margin:0;font-size:10.5pt;line-height:1.45;font-family:\"Segoe UI\",Arial,sans-serif;color:#14203d;direction:rtl;" +
      "-webkit-print-color-adjust:exact;print-color-adjust:exact;background:#e9edf5}",
    ".pg{background:#fff;margin:6mm auto;padding:11mm 12mm 14mm;box-shadow:0 2mm 8mm rgba(0,0,0,.15)}",
    ".ft{margin:6mm 0;text-align:center;font-size:7.5pt;color:#8a93a8}",
    ".ft img{width:4mm;height:4mm;vertical-align:-1mm;margin-left:1mm}",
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
    ".nt,.bx,td{white-space:pre-line}",
    ".nw{white-space:nowrap}",
    // The head of an area (heading, baseline, goal) stays with the table's first rows.
    ".ah{break-inside:avoid;page-break-inside:avoid;break-after:avoid;page-break-after:avoid}",
    // An area without objectives has nothing to stay with: what follows it may
    // start a page, so that its own head need not break.
    ".ah.ae{break-after:auto;page-break-after:auto}",
    ".off{font-size:10pt;margin-bottom:4mm}",
    ".off div{margin-bottom:1mm}",
    ".off b{color:#0b1d49}",
    ACCCSS,
    ".acc h3{color:#0b1d49}"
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
    // The information table (baseline and goal) stays with the objectives' first rows.
    ".it.inf{break-after:avoid;page-break-after:avoid}",
    ".it td{white-space:pre-line}",
    ".it .sg td{height:14mm}",
    ".ib{border:.3mm solid #222;min-height:28mm;padding:2mm 3mm;margin-bottom:5mm}",
    ".ib .bt{font-size:10pt;color:#1f5f8b;margin-bottom:1mm}",
    ".ft{margin:6mm 0;text-align:center;font-size:7pt;color:#8a93a8}",
    ".ft img{width:3.5mm;height:3.5mm;vertical-align:-1mm;margin-left:1mm}",
    ".nw{white-space:nowrap}",
    ".ib .bx{white-space:pre-line}",
    ACCCSS,
    ".acc h2{margin:0 0 1mm;font-size:13pt;font-weight:bold;color:#1f5f8b;border-bottom:.3mm solid #1f5f8b}",
    ".acc h3{color:#1f5f8b}"
  ].join("\n");

  // The printed foot of every page, in the page's bottom margin (the only
  // place where the browser numbers pages): the program logo, the credit
  // line and "עמוד X מתוך Y". The logo is 192 pixels square; the resolution
  // makes it `logo` millimetres wide.
  function pageFoot(credit, size, logo) {
    var q = function (t) { return '"' + String(t).replace(/[\\"]/g, "\\$&").replace(/[\n\r]/g, " ") + '"'; };
    var x = (192 / (logo * 96 / 25.4)).toFixed(2);
    return "@page{@bottom-center{content:image-set(url(" + q(APP_LOGO) + ") " + x + "x) \" \" " + q(credit) +
      " \" · עמוד \" counter(page) \" מתוך \" counter(pages);direction:rtl;unicode-bidi:isolate;" +
      "font-size:" + size + ";font-family:Arial,sans-serif;color:#8a93a8;vertical-align:top;padding-top:1.5mm}}\n" +
      "@media print{.ft{display:none}}";
  }

  function printOverride(block) {
    // Cloning the page block's padding onto every printed page keeps pages
    // after the first off the paper's top edge and keeps their content clear
    // of the fixed credit footer.
    return "@media print{body{background:#fff}" + block + "{margin:0;box-shadow:none;width:auto!important;" +
      "box-decoration-break:clone;-webkit-box-decoration-break:clone}}";
  }

  // ---- the accommodations ----

  // The section: its heading, then each group's heading and items; "" when
  // the plan has none. Each group's heading and first item are one block
  // that never breaks, so a heading never stands alone at a page's foot.
  function accHtml(acc, cls) {
    if (!acc) return "";
    var item = function (it) {
      return "<li>" + et(it.t) + (it.subj ? ' <span class="sj">(' + e(it.subj[0]) + ": " + e(it.subj[1]) + ")</span>" : "") + "</li>";
    };
    return '<div class="' + (cls ? cls + " " : "") + 'acc">' + acc.groups.map(function (gr, i) {
      var rest = gr.items.slice(1);
      return '<div class="ak">' + (i ? "" : "<h2>" + e(acc.title) + "</h2>") + "<h3>" + e(gr.title) + "</h3><ul>" + item(gr.items[0]) +
        "</ul></div>" + (rest.length ? "<ul>" + rest.map(item).join("") + "</ul>" : "");
    }).join("") + "</div>";
  }

  // ---- standard layout ----

  function stdBody(v, wide) {
    var c = v.std;
    var pw = wide ? "297mm" : "210mm";
    var h = [];
    h.push('<div class="pg" style="width:' + pw + '">');

    var sc = e(c.school);
    if (c.year) sc += "<br>" + e(c.year);
    h.push('<div class="tt"><b>' + e(c.heading) + '</b><div class="sc">' + sc + "</div></div>");

    if (c.details.length) {
      h.push('<div class="det">' + c.details.map(function (p) {
        return '<div><span class="l">' + e(p[0]) + "</span><b>" + et(p[1]) + "</b></div>";
      }).join("") + "</div>");
    }
    if (c.team) h.push('<div class="team"><b>' + e(c.team[0]) + ": </b>" + e(c.team[1]) + "</div>");
    if (c.notes) h.push('<div class="nt"><b>' + e(c.notes[0]) + ": </b>" + e(c.notes[1]) + "</div>");
    if (c.official.length) {
      h.push('<div class="off">' + c.official.map(function (p) {
        return "<div><b>" + e(p[0]) + ": </b>" + et(p[1]) + "</div>";
      }).join("") + "</div>");
    }

    // The objective column and the last two have widths; the staff columns share the rest.
    var last = c.head.length - 2;
    var head = c.head.map(function (t, i) {
      var w = i === 0 ? (wide ? 22 : 26) : i === last ? 10 : i > last ? 8 : 0;
      return (w ? '<th style="width:' + w + '%">' : "<th>") + e(t) + "</th>";
    }).join("");
    c.areas.forEach(function (a) {
      h.push('<div class="ar"><div class="ah' + (a.rows.length ? "" : " ae") + '"><h2>' + e(a.title) + "</h2>");
      [a.base, a.goal].forEach(function (bx) {
        h.push('<div class="bx"><span class="l">' + e(bx[0]) + "</span>" + et(bx[1]) + "</div>");
      });
      h.push("</div>");
      if (a.rows.length) {
        var rows = a.rows.map(function (r) {
          return "<tr>" + r.map(function (t, i) { return (i ? "<td>" : '<td class="y">') + et(t) + "</td>"; }).join("") + "</tr>";
        }).join("");
        h.push("<table><thead><tr>" + head + "</tr></thead><tbody>" + rows + "</tbody></table>");
      }
      h.push("</div>");
    });
    h.push(accHtml(c.acc, "ar"));

    h.push('<div class="sig">' + c.signatures.map(function (s) { return "<div>" + lines(s) + "</div>"; }).join("") + "</div>");
    h.push("</div>");
    h.push(footer(v.credit));
    return h.join("");
  }

  // ---- integrative layout ----

  function intHeader(title, logo) {
    // The logo is a validated data URL; escaping leaves a real one unchanged
    // and keeps anything else from closing the attribute.
    return '<div class="ih"><b>' + e(title) + "</b>" +
      (logo ? '<img src="' + e(logo) + '" alt="">' : "<span></span>") + "</div>";
  }

  // One row of label/value pairs over six columns: the first value takes the
  // columns the row's other pairs leave.
  function infoRow(pairs) {
    return "<tr>" + pairs.map(function (p, i) {
      var span = i ? 1 : 7 - 2 * pairs.length;
      return '<td class="k">' + e(p[0]) + "</td>" + (span > 1 ? '<td colspan="' + span + '">' : "<td>") + et(p[1]) + "</td>";
    }).join("") + "</tr>";
  }

  // The summative cell: the objective's status (bold) above its measure and time.
  function summative(status, summary) {
    var st = status ? "<b>" + e(status) + "</b>" : "";
    return st && summary ? st + "<br>" + et(summary) : st || et(summary);
  }

  function intBody(v) {
    var c = v.int;
    var head = intHeader(c.heading, c.logo);
    var page = function (inner) { return '<div class="ip" style="width:297mm">' + head + inner + "</div>"; };
    var top = c.head[0], sub = c.head[1], n = sub.length;
    var h1 = '<tr><th rowspan="2" style="width:15%">' + e(top[0]) + '</th><th colspan="' + c.ways + '">' + e(top[1]) + "</th>" +
      '<th colspan="2">' + e(top[2]) + '</th><th rowspan="2" style="width:8%">' + e(top[3]) + "</th></tr>";
    var h2 = "<tr>" + sub.map(function (t, i) {
      return (i < n - 2 ? "<th>" : '<th style="width:9%">') + e(t) + "</th>";
    }).join("") + "</tr>";
    var h = [];

    c.areas.forEach(function (a) {
      var inner = '<table class="it' + (a.rows.length ? " inf" : "") + '"><tbody>' + a.info.map(infoRow).join("") + "</tbody></table>";
      if (a.rows.length) {
        var rows = a.rows.map(function (r, i) {
          var yr = (a.year && a.year[i]) || {};
          var other = r.rest.map(function (p) { return "<b>" + e(p[0]) + "</b> – " + e(p[1]); }).join("<br>");
          return '<tr><td class="y">' + e(r.t) + "</td>" +
            r.main.map(function (t) { return "<td>" + e(t) + "</td>"; }).join("") +
            "<td>" + other + "</td><td>" + lines(yr.formative || []) + "</td><td>" + summative(yr.status, r.summary) + "</td><td></td></tr>";
        }).join("");
        inner += '<table class="it im"><thead>' + h1 + h2 + "</thead><tbody>" + rows + "</tbody></table>";
      }
      h.push(page(inner));
    });

    // The filled official details, two pairs to a row.
    var off = "";
    if (c.official.length) {
      var rows = [];
      for (var i = 0; i < c.official.length; i += 2) rows.push(c.official.slice(i, i + 2));
      off = '<table class="it"><tbody>' + rows.map(function (r) {
        return "<tr>" + r.map(function (p) { return '<td class="k">' + e(p[0]) + ":</td><td>" + et(p[1]) + "</td>"; }).join("") +
          (r.length < 2 ? '<td class="k"></td><td></td>' : "") + "</tr>";
      }).join("") + "</tbody></table>";
    }
    // The accommodations on a page of their own, before the closing page.
    if (c.acc) h.push(page(accHtml(c.acc)));
    h.push(page(off +
      c.boxes.map(function (b) {
        return '<div class="ib"><div class="bt">' + e(b[0]) + "</div>" + (b[1] ? '<div class="bx">' + et(b[1]) + "</div>" : "") + "</div>";
      }).join("") +
      '<table class="it"><tbody><tr class="sg">' + c.signatures.map(function (s) { return "<td>" + lines(s) + "</td>"; }).join("") +
      "</tr></tbody></table>"));
    h.push(footer(v.credit));
    return h.join("");
  }

  // ---- the progress report ----

  // What the report adds to either template's style sheet.
  var PROGCSS = [
    ".rh{display:flex;justify-content:space-between;align-items:baseline;gap:4mm}",
    ".rh .rc{font-size:10pt;font-weight:normal}",
    ".po{border:.3mm solid #d5dcea;border-radius:1.5mm;padding:2mm 3mm;margin-bottom:3mm;break-inside:avoid;page-break-inside:avoid}",
    ".po .pt{display:flex;justify-content:space-between;gap:4mm;align-items:flex-start}",
    ".po .pt b{font-weight:bold}",
    ".po .st{white-space:nowrap;font-weight:bold;padding:.3mm 2.5mm;border-radius:3mm;background:#eef2f9;font-size:9pt}",
    ".po .ms{font-size:9pt;color:#5b6884}",
    ".po .pb{display:flex;gap:4mm;align-items:flex-start;margin-top:1.5mm}",
    ".po .pb table{flex:1;margin-top:0}",
    ".po .ch{flex:none;width:65mm}",
    ".po .ch svg{width:65mm;height:auto;display:block}",
    ".po .none{font-size:9pt;color:#8a93a8;flex:1}",
    ".po .ev{margin-top:1.5mm;font-size:9.5pt;white-space:pre-line}",
    ".mt{margin-bottom:4mm;break-inside:avoid;page-break-inside:avoid}",
    ".mt h3{margin:0 0 1.5mm;font-size:11.5pt}",
    ".mt p{margin:0 0 1mm;white-space:pre-line}"
  ].join("\n");
  // The integrative look: plain ruled boxes, the form's blue.
  var PROGINT = [
    ".rt{font-size:16pt;color:#1f5f8b;margin:0 0 3mm}",
    ".ar{margin-bottom:6mm}",
    ".ar h2{margin:0 0 2mm;padding:1.2mm 2mm;border:.3mm solid #222;background:#faf8f3;font-size:12pt;color:#14203d;break-after:avoid;page-break-after:avoid}",
    ".po{border-color:#222;border-radius:0}",
    ".po .st{background:#faf8f3;border:.3mm solid #222;border-radius:0}",
    ".po table{width:100%;border-collapse:collapse;font-size:9pt}",
    ".po th,.po td{border:.3mm solid #222;padding:1mm 2mm;text-align:right;vertical-align:top}",
    ".po th{background:#faf8f3}",
    ".bx{border:.3mm solid #222;padding:2mm 3mm;margin-bottom:3mm;white-space:pre-line}",
    ".bx .l{display:block;font-weight:bold;color:#1f5f8b}",
    ".mh{font-size:13pt;color:#1f5f8b;margin:4mm 0 2mm}"
  ].join("\n");

  function progObj(o, head) {
    var h = '<div class="po"><div class="pt"><b>' + e(o.t) + '</b><span class="st">' + e(o.status[1]) + "</span></div>";
    if (o.measure) h += '<div class="ms">' + e(o.measure[0]) + ": " + e(o.measure[1]) + "</div>";
    var list = o.entries.length ?
      "<table><thead><tr>" + head.map(function (t) { return "<th>" + e(t) + "</th>"; }).join("") + "</tr></thead><tbody>" +
        o.entries.map(function (r) { return "<tr>" + r.map(function (t) { return "<td>" + e(t) + "</td>"; }).join("") + "</tr>"; }).join("") +
        "</tbody></table>" :
      '<div class="none">עוד אין רישומי התקדמות.</div>';
    // The chart is Core.chart's own drawing, whose texts it has escaped.
    h += '<div class="pb">' + list + (o.chart ? '<div class="ch">' + o.chart + "</div>" : "") + "</div>";
    if (o.eval) h += '<div class="ev"><b>' + e(o.eval[0]) + ": </b>" + e(o.eval[1]) + "</div>";
    return h + "</div>";
  }

  function progAreas(v) {
    return v.areas.map(function (a) {
      return '<div class="ar"><h2 class="rh"><span>' + e(a.title) + "</span>" +
        (a.reached ? '<span class="rc">' + e(a.reached) + "</span>" : "") + "</h2>" +
        (a.objs.length ? a.objs.map(function (o) { return progObj(o, v.entryHead); }).join("") : '<div class="none">אין יעדים בתחום.</div>') +
        (a.summary ? '<div class="bx"><span class="l">' + e(a.summary[0]) + "</span>" + e(a.summary[1]) + "</div>" : "") +
        "</div>";
    }).join("");
  }

  function progMeetings(v, cls) {
    if (!v.meetings.length) return "";
    return '<h2 class="' + cls + '">' + e(v.meetingsTitle) + "</h2>" + v.meetings.map(function (m) {
      return '<div class="mt"><h3>' + e(m.title) + "</h3>" + m.pairs.map(function (p) {
        return "<p><b>" + e(p[0]) + ": </b>" + e(p[1]) + "</p>";
      }).join("") + "</div>";
    }).join("");
  }

  function progressParts(inp) {
    var v = Core.progress(inp.student, inp.set, inp.wide);
    if (v.tpl === "int") {
      var info = v.details.map(function (p) { return '<td class="k">' + e(p[0]) + "</td><td>" + e(p[1]) + "</td>"; });
      var rows = [];
      for (var i = 0; i < info.length; i += 3) rows.push("<tr>" + info.slice(i, i + 3).join("") + "</tr>");
      return {
        title: v.title.print,
        css: "@page{size:A4 landscape;margin:0 0 7mm 0}\n" + pageFoot(v.credit, "7pt", 3.5) + "\n" + INTCSS + "\n" + PROGCSS + "\n" + PROGINT + "\n" + printOverride(".ip"),
        body: '<div class="ip" style="width:297mm">' + intHeader(v.form, v.logo) + '<h1 class="rt">' + e(v.heading) + "</h1>" +
          (rows.length ? '<table class="it"><tbody>' + rows.join("") + "</tbody></table>" : "") +
          progAreas(v) + progMeetings(v, "mh") + "</div>" + footer(v.credit)
      };
    }
    var sc = e(v.school);
    if (v.year) sc += "<br>" + e(v.year);
    var det = v.details.length ? '<div class="det">' + v.details.map(function (p) {
      return '<div><span class="l">' + e(p[0]) + "</span><b>" + e(p[1]) + "</b></div>";
    }).join("") + "</div>" : "";
    return {
      title: v.title.print,
      css: "@page{size:A4 " + (v.wide ? "landscape" : "portrait") + ";margin:0 0 8mm 0}\n" + pageFoot(v.credit, "7.5pt", 4) + "\n" +
        KITCSS + "\n" + PROGCSS + "\n" +
        ".mh{margin:0 0 2mm;padding:1.5mm 4mm;border-radius:2mm;background:#0b1d49;color:#f0c04f;font-size:14pt;font-family:David,serif}\n" +
        printOverride(".pg"),
      body: '<div class="pg" style="width:' + (v.wide ? "297mm" : "210mm") + '"><div class="tt"><b>' + e(v.heading) + "</b>" +
        '<div class="sc">' + sc + "</div></div>" + det + progAreas(v) + progMeetings(v, "mh") + "</div>" + footer(v.credit)
    };
  }

  // ---- the parents' page and the staff pages ----

  // The extra rules of these pages in each template's looks.
  var READCSS = {
    std: [
      ".pi{margin:0 0 4mm}",
      ".bx ul{margin:1mm 0 0;padding:0 5mm 0 0}",
      ".po{margin:0 0 2mm;padding:0 6mm 0 0}",
      ".po li{margin-bottom:2.5mm;break-inside:avoid;page-break-inside:avoid}",
      ".po .w{font-size:9.5pt}",
      ".po .w b{color:#8a6414}",
      ".sp+.sp{break-before:page;page-break-before:always}",
      ".sub{font-size:10pt;color:#5b6884;margin-bottom:4mm}"
    ].join("\n"),
    int: [
      ".pi{margin:0 0 4mm}",
      ".ip h2{margin:5mm 0 2mm;font-size:13pt;font-weight:bold;color:#1f5f8b;border-bottom:.3mm solid #1f5f8b;" +
        "break-after:avoid;page-break-after:avoid}",
      ".ip .bx{border:.3mm solid #222;padding:2mm 3mm;margin-bottom:3mm;break-inside:avoid;page-break-inside:avoid}",
      ".ip .bx .l{display:block;font-weight:bold;color:#1f5f8b}",
      ".bx ul{margin:1mm 0 0;padding:0 5mm 0 0}",
      ".ah{break-inside:avoid;page-break-inside:avoid;break-after:avoid;page-break-after:avoid}",
      ".ah.ae{break-after:auto;page-break-after:auto}",
      ".po{margin:0 0 2mm;padding:0 6mm 0 0}",
      ".po li{margin-bottom:2.5mm;break-inside:avoid;page-break-inside:avoid}",
      ".po .w{font-size:9.5pt}",
      ".sub{font-size:10pt;margin-bottom:4mm}",
      ".nt{margin-bottom:3mm}"
    ].join("\n")
  };

  // A page of one of these views: the standard title bar, or the integrative
  // header with the school's logo.
  function readerPage(v, cls, heading, sub, inner) {
    var top = v.tpl === "int" ?
      intHeader(heading, v.int.logo) + (sub ? '<div class="sub">' + e(sub) + "</div>" : "") :
      '<div class="tt"><b>' + e(heading) + '</b><div class="sc">' + e(v.std.school) + (v.std.year ? "<br>" + e(v.std.year) : "") +
        "</div></div>" + (sub ? '<div class="sub">' + e(sub) + "</div>" : "");
    return '<div class="' + (v.tpl === "int" ? "ip" : "pg") + " " + cls + '" style="width:210mm">' + top + inner + "</div>";
  }

  function labelled(p) {
    return p ? '<div class="w"><b>' + e(p[0]) + ": </b>" + et(p[1]) + "</div>" : "";
  }

  function parentsBody(v) {
    var c = v.parents;
    var h = ['<p class="pi">' + e(c.intro) + "</p>"];
    if (c.strengths) {
      h.push('<div class="bx"><span class="l">' + e(c.strengths[0]) + "</span><ul>" +
        c.strengths[1].map(function (t) { return "<li>" + e(t) + "</li>"; }).join("") + "</ul></div>");
    }
    c.areas.forEach(function (a) {
      h.push('<div class="ar"><div class="ah' + (a.objs.length ? "" : " ae") + '"><h2>' + e(a.title) + '</h2><div class="bx"><span class="l">' + e(a.goal[0]) + "</span>" +
        et(a.goal[1]) + "</div></div>");
      if (a.objs.length) {
        h.push('<ol class="po">' + a.objs.map(function (o) {
          return "<li><b>" + e(o.t) + "</b>" + labelled(o.school) + labelled(o.home) + labelled(o.when) + "</li>";
        }).join("") + "</ol>");
      }
      h.push("</div>");
    });
    h.push(accHtml(c.acc, "ar"));
    [c.next, c.contact].forEach(function (t) { if (t) h.push('<div class="nt">' + et(t) + "</div>"); });
    return readerPage(v, "rp", c.heading, c.sub, h.join("")) + footer(v.credit);
  }

  // The pages of the staff: every member's, or the one member's whose id is given.
  function staffBody(v, id) {
    var pages = v.staff.filter(function (pg) { return !id || pg.id === id; });
    var int = v.tpl === "int";
    var h = pages.map(function (pg) {
      var inner = pg.areas.map(function (a) {
        var head = "<tr>" + pg.head.map(function (t, i) {
          return '<th style="width:' + [34, 40, 14, 12][i] + '%">' + e(t) + "</th>";
        }).join("") + "</tr>";
        var rows = a.rows.map(function (r) {
          return "<tr>" + r.map(function (t, i) { return (i ? "<td>" : '<td class="y">') + et(t) + "</td>"; }).join("") + "</tr>";
        }).join("");
        return '<div class="ar"><div class="ah"><h2>' + e(a.title) + "</h2></div>" +
          "<table" + (int ? ' class="it im"' : "") + "><thead>" + head + "</thead><tbody>" + rows + "</tbody></table></div>";
      }).join("");
      var sub = pg.sub.map(function (p) { return p[0] + ": " + p[1]; }).join(" · ");
      return readerPage(v, "sp", pg.heading, sub, inner + accHtml(pg.acc, "ar"));
    });
    if (!h.length) {
      h.push(readerPage(v, "sp", "דף עבודה לצוות", "", '<p class="pi">לאף איש צוות אין עדיין דרכי עבודה בתוכנית הזאת.</p>'));
    }
    return h.join("") + footer(v.credit);
  }

  // The view a layout input asks for: "plan" (the plan itself), "parents",
  // or "staff" with an optional member id ("staff:<id>").
  function viewOf(inp) {
    var w = typeof inp.view === "string" ? inp.view : "";
    if (w === "parents") return { kind: "parents" };
    if (w === "staff" || w.lastIndexOf("staff:", 0) === 0) return { kind: "staff", id: w.slice(6) };
    return { kind: "plan" };
  }

  function readerParts(v, view) {
    var int = v.tpl === "int";
    var css = "@page{size:A4 portrait;margin:0 0 " + (int ? "7mm" : "8mm") + " 0}\n" + pageFoot(v.credit, int ? "7pt" : "7.5pt", int ? 3.5 : 4) +
      "\n" + (int ? INTCSS : KITCSS) + "\n" + READCSS[v.tpl === "int" ? "int" : "std"] + "\n" + printOverride(int ? ".ip" : ".pg");
    if (view.kind === "parents") return { title: v.title.parents, css: css, body: parentsBody(v) };
    var one = view.id ? v.staff.filter(function (pg) { return pg.id === view.id; })[0] : null;
    return { title: one ? one.title : v.title.staff, css: css, body: staffBody(v, view.id) };
  }

  // The layout input {student, wide, set} as title, style sheet and body;
  // with `report` "progress", the progress report instead of the plan.
  function kitParts(input) {
    var inp = input && typeof input === "object" ? input : {};
    if (inp.report === "progress") return progressParts(inp);
    var v = Core.content(inp.student, inp.set, inp.wide);
    var view = viewOf(inp);
    if (view.kind !== "plan") return readerParts(v, view);
    if (v.tpl === "int") {
      return {
        title: v.title.print,
        css: "@page{size:A4 landscape;margin:0 0 7mm 0}\n" + pageFoot(v.credit, "7pt", 3.5) + "\n" + INTCSS + "\n" + printOverride(".ip"),
        body: intBody(v)
      };
    }
    return {
      title: v.title.print,
      css: "@page{size:A4 " + (v.wide ? "landscape" : "portrait") + ";margin:0 0 8mm 0}\n" + pageFoot(v.credit, "7.5pt", 4) + "\n" +
        KITCSS + "\n" + printOverride(".pg"),
      body: stdBody(v, v.wide)
    };
  }

  Core.KITCSS = KITCSS;
  Core.INTCSS = INTCSS;
  Core.kitParts = function (input) { return kitParts(input); };
  Core.unpack = function (x) { return x; };
  return Core;
})(typeof Core !== "undefined" ? Core : require("./content.js"), typeof LIB !== "undefined" ? LIB : require("./lib.js"));
if (typeof module !== "undefined" && module.exports) module.exports = Core;
