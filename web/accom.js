// Accom: the plan's accommodations in teaching and in tests, below the
// domains. Each group lists its chosen items (the text in the pupil's gender,
// editable, the subjects it applies to, moved up and down, removed with an
// undo) and offers the library's entries not chosen yet as chips with a
// search, and an item of the teacher's own. Typing never redraws the section.
var Accom = (function () {
  "use strict";
  var esc = Markup.esc;
  var FULL = "בתוכנית אחת אפשר עד " + Core.ACC_MAX + " התאמות.";

  function owns(el) { return !!(el.closest && el.closest("#acSec")); }

  // Text for the search: niqqud, geresh and gershayim kinds, case and blank
  // runs do not count.
  function fold(t) {
    return String(t || "").replace(/[\u0591-\u05C7]/g, "").replace(/["'\u05F3\u05F4]/g, "")
      .replace(/\s+/g, " ").trim().toLowerCase();
  }

  function itemHtml(a, i, n, s) {
    var id = esc(a.id), f = "ac-" + id;
    return '<li class="aci" data-acid="' + id + '">' +
      '<label class="fld act" for="' + f + '-t"><span class="sub">התאמה ' + (i + 1) + "</span>" +
      '<textarea id="' + f + '-t" data-acf="t" maxlength="300" rows="2">' + Markup.taText(Core.g(a.t, s)) + "</textarea></label>" +
      '<label class="fld acs" for="' + f + '-s"><span class="sub">מקצועות <small>(ריק: בכל המקצועות)</small></span>' +
      '<input type="text" id="' + f + '-s" data-acf="subj" maxlength="120" placeholder="למשל: מתמטיקה, אנגלית" value="' + esc(a.subj) + '"></label>' +
      '<span class="acb">' +
      '<button type="button" class="sq" data-acup title="למעלה" aria-label="' + esc("להזיז את התאמה " + (i + 1) + " למעלה") + '"' +
        (i === 0 ? " disabled" : "") + ">▲</button>" +
      '<button type="button" class="sq" data-acdown title="למטה" aria-label="' + esc("להזיז את התאמה " + (i + 1) + " למטה") + '"' +
        (i === n - 1 ? " disabled" : "") + ">▼</button>" +
      '<button type="button" class="x" data-acrm title="מחיקת ההתאמה" aria-label="' + esc("מחיקת התאמה " + (i + 1)) + '">×</button>' +
      "</span></li>";
  }

  // The library's entries of the group that the plan has not chosen, as chips.
  function pickHtml(gr, s, open, q) {
    var have = {};
    s.acc.forEach(function (a) { if (a.lib) have[a.lib] = true; });
    var left = Core.LIB.ACC.filter(function (L) { return L.g === gr.k && !have[L.id]; });
    if (!left.length) return '<p class="hint">כל ההתאמות שברשימה כבר נבחרו.</p>';
    var fq = fold(q), shown = 0;
    var chips = left.map(function (L) {
      var t = Core.g(L.t, s), hide = fq && fold(t).indexOf(fq) < 0;
      if (!hide) shown++;
      return '<button type="button" class="chip" data-acadd="' + esc(L.id) + '"' + (hide ? " hidden" : "") + ">" + esc(t) + "</button>";
    }).join("");
    var qid = "acq-" + gr.k;
    return '<details class="acpick" data-acpick="' + gr.k + '"' + (open ? " open" : "") + ">" +
      '<summary><span aria-hidden="true">➕</span> בחירה מהרשימה <small>(' + left.length + ")</small></summary>" +
      '<input type="search" id="' + qid + '" data-acq="' + gr.k + '" value="' + esc(q || "") + '" autocomplete="off" ' +
      'placeholder="🔎 חיפוש ברשימה" aria-label="' + esc("חיפוש ב" + gr.n) + '">' +
      '<div class="chips" role="group" aria-label="' + esc(gr.n + " להוספה") + '">' + chips + "</div>" +
      '<p class="hint" data-acnone' + (shown ? " hidden" : "") + ">לא נמצאה התאמה כזאת ברשימה. אפשר לכתוב אותה בעצמכם.</p>" +
      "</details>";
  }

  // `keep`: the open lists and the search texts to draw again as they were.
  function groupHtml(gr, s, keep) {
    var items = s.acc.filter(function (a) { return a.g === gr.k; });
    var hid = "acg-" + gr.k;
    var open = !!keep && Object.prototype.hasOwnProperty.call(keep.open, gr.k) && keep.open[gr.k];
    return '<div class="acg" data-acg="' + gr.k + '" role="group" aria-labelledby="' + hid + '">' +
      '<h3 id="' + hid + '">' + esc(gr.n) + (items.length ? " <small>(" + items.length + ")</small>" : "") + "</h3>" +
      (items.length ? '<ol class="acl">' + items.map(function (a, i) { return itemHtml(a, i, items.length, s); }).join("") + "</ol>" :
        '<p class="hint">עוד לא נבחרו התאמות.</p>') +
      pickHtml(gr, s, open, keep ? keep.q[gr.k] : "") +
      '<div class="row"><button type="button" data-acfree="' + gr.k + '">✍ התאמה משלי</button></div></div>';
  }

  function inner(s, keep) {
    return '<div class="bh"><h2 id="acH">🧩 ' + esc(Core.ACC_TITLE) + "</h2>" +
      '<span class="hint">בוחרים מהרשימה או כותבים, ואפשר לציין מקצועות</span></div>' +
      Core.ACC_GROUPS.map(function (gr) { return groupHtml(gr, s, keep); }).join("");
  }

  // The section of the current plan, for the editor's column.
  function html(s) {
    return '<section class="box" id="acSec" aria-labelledby="acH">' + inner(s) + "</section>";
  }

  // Draws the section again, keeping which lists are open and their searches.
  function draw() {
    var s = Editor.plan(), sec = document.getElementById("acSec");
    if (!s || !sec) return;
    var keep = { open: {}, q: {} };
    sec.querySelectorAll("[data-acpick]").forEach(function (d) { keep.open[d.getAttribute("data-acpick")] = d.open; });
    sec.querySelectorAll("[data-acq]").forEach(function (q) { keep.q[q.getAttribute("data-acq")] = q.value; });
    sec.innerHTML = inner(s, keep);
    Base.hideEmoji(sec);
  }

  function field(id, f) {
    return document.querySelector('#acSec [data-acid="' + CSS.escape(id) + '"] [data-acf="' + f + '"]');
  }

  // The search hides the chips that do not hold the text.
  function search(el) {
    var box = el.closest("[data-acpick]"), fq = fold(el.value), shown = 0;
    box.querySelectorAll("[data-acadd]").forEach(function (c) {
      var hide = !!fq && fold(c.textContent).indexOf(fq) < 0;
      c.hidden = hide;
      if (!hide) shown++;
    });
    box.querySelector("[data-acnone]").hidden = shown > 0;
  }

  function input(el) {
    if (el.hasAttribute("data-acq")) return search(el);
    var f = el.getAttribute("data-acf"), li = el.closest("[data-acid]"), s = Editor.plan();
    if (!f || !li || !s) return;
    var id = li.getAttribute("data-acid");
    Editor.update(s, f === "t" ? Core.plan.setAccText(s, id, el.value) : Core.plan.setAccSubj(s, id, el.value));
  }

  function add(b) {
    var s = Editor.plan(), id = b.getAttribute("data-acadd");
    var next = Core.plan.addAccLib(s, id);
    if (!next) { Base.toast(FULL, null, true); return; }
    if (next === s || !Editor.update(s, next)) return;
    // Focus stays in the list: on the chip that took the chosen one's place.
    var chips = Array.prototype.slice.call(b.parentNode.querySelectorAll("[data-acadd]:not([hidden])"));
    var at = chips.indexOf(b), g = b.closest("[data-acg]").getAttribute("data-acg");
    draw();
    var left = document.querySelectorAll('#acSec [data-acg="' + g + '"] [data-acadd]:not([hidden])');
    var to = left[Math.min(at, left.length - 1)] || document.querySelector('#acSec [data-acg="' + g + '"] [data-acfree]');
    if (to) to.focus();
    var L = Core.accLib(id);
    Base.toast("נוספה ההתאמה: " + Core.g(L.t, s));
  }

  function addFree(g) {
    var s = Editor.plan(), next = Core.plan.addAccFree(s, g, "");
    if (!next) { Base.toast(FULL, null, true); return; }
    if (!Editor.update(s, next)) return;
    draw();
    var a = next.acc[next.acc.length - 1], t = field(a.id, "t");
    if (t) t.focus();
  }

  function move(b, down) {
    var s = Editor.plan(), id = b.closest("[data-acid]").getAttribute("data-acid");
    var next = down ? Core.plan.moveAccDown(s, id) : Core.plan.moveAcc(s, id);
    if (next === s || !Editor.update(s, next)) return;
    draw();
    var again = document.querySelector('#acSec [data-acid="' + CSS.escape(id) + '"] ' + (down ? "[data-acdown]" : "[data-acup]"));
    if (again && again.disabled) again = document.querySelector('#acSec [data-acid="' + CSS.escape(id) + '"] [data-acf="t"]');
    if (again) again.focus();
  }

  function remove(b) {
    var s = Editor.plan(), id = b.closest("[data-acid]").getAttribute("data-acid");
    var at = -1;
    s.acc.forEach(function (a, i) { if (a.id === id) at = i; });
    if (at < 0 || !Editor.update(s, Core.plan.removeAcc(s, id))) return;
    var gone = s.acc[at];
    draw();
    Base.toast("ההתאמה נמחקה.", [{ label: "↩ ביטול", run: function () {
      var now = Editor.still(s);
      if (!now) return;
      var back = Core.plan.restoreAcc(now, gone, at);
      if (!back) { Base.toast(FULL, null, true); return; }
      if (back !== now && Editor.update(now, back) && Editor.isCurrent(now)) draw();
    } }]);
  }

  function click(b) {
    if (b.hasAttribute("data-acadd")) return add(b);
    if (b.hasAttribute("data-acfree")) return addFree(b.getAttribute("data-acfree"));
    if (b.hasAttribute("data-acup")) return move(b, false);
    if (b.hasAttribute("data-acdown")) return move(b, true);
    if (b.hasAttribute("data-acrm")) return remove(b);
  }

  return { html: html, draw: draw, owns: owns, input: input, click: click };
})();
