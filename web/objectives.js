// Objectives: the objectives inside an area block with their measures, times
// and working methods; building them automatically, adding from the library
// or free, typing in them, moving, removing with an undo, and the method
// captions that follow the staff's labels and names.
var Objectives = (function () {
  "use strict";
  var esc = Markup.esc;
  var MAX = Core.plan.LIMITS.objs;

  function objHtml(o, i, s) {
    return '<div class="ob" data-oid="' + esc(o.id) + '"><div class="oh"><span class="n" aria-hidden="true">' + (i + 1) + "</span>" +
      '<textarea data-of="t" maxlength="600" rows="2" aria-label="היעד">' + Markup.taText(o.t) + "</textarea>" +
      '<button type="button" class="sq" data-oup title="למעלה" aria-label="להזיז למעלה">▲</button>' +
      '<button type="button" class="x" data-orm title="מחיקת היעד" aria-label="מחיקת היעד">×</button></div>' +
      '<div class="om2"><input type="text" data-of="m" maxlength="200" placeholder="מדד הצלחה" aria-label="מדד הצלחה" value="' + esc(o.m) + '">' +
      '<input type="text" data-of="when" maxlength="60" placeholder="מועד הערכה" aria-label="מועד הערכה" value="' + esc(o.when) + '"></div>' +
      '<div class="meths">' + s.staff.map(function (m) {
        return '<label class="fld"><span data-ml="' + esc(m.id) + '">' + esc("דרכי עבודה: " + Core.sname(m)) + "</span>" +
          '<textarea data-om="' + esc(m.id) + '" maxlength="1500" rows="3">' +
          Markup.taText(Object.prototype.hasOwnProperty.call(o.meth, m.id) ? o.meth[m.id] : "") + "</textarea></label>";
      }).join("") + "</div></div>";
  }

  // What an area block shows of its objectives: the caption with the automatic
  // build, the objective blocks, and the row that adds one (the library's
  // objectives that no objective of the area comes from yet, or a free one).
  function html(a, L, s) {
    var used = a.objs.map(function (o) { return o.lib; });
    var free = L.obj.filter(function (lo) { return used.indexOf(lo.id) < 0; });
    return '<div class="row"><span class="cap">🪜 יעדים ודרכי עבודה <small>(לפחות 3 יעדים, ולכל אחד מהצוות דרך עבודה)</small></span>' +
      '<button type="button" class="gold" data-auto-objs>✨ בנייה אוטומטית לפי הקשיים</button></div>' +
      a.objs.map(function (o, i) { return objHtml(o, i, s); }).join("") +
      '<div class="addrow"><select data-addlib aria-label="יעד מהמאגר"><option value="">➕ יעד מהמאגר...</option>' +
      free.map(function (lo) { return '<option value="' + esc(lo.id) + '">' + esc(Core.g(lo.t, s)) + "</option>"; }).join("") +
      '</select><button type="button" data-addnew>➕ יעד חדש (כתיבה חופשית)</button></div>';
  }

  // Rewrites every method caption in place from the staff records.
  function drawMethLabels() {
    var s = Editor.plan();
    if (!s) return;
    document.querySelectorAll("#areas [data-ml]").forEach(function (el) {
      var m = Core.byId(s.staff, el.getAttribute("data-ml"));
      if (m) el.textContent = "דרכי עבודה: " + Core.sname(m);
    });
  }

  function objOf(el, a) {
    var ob = el.closest("[data-oid]");
    return ob ? Core.byId(a.objs, ob.getAttribute("data-oid")) : null;
  }

  function full() {
    Base.toast("בתחום אחד אפשר עד " + MAX + " יעדים. כדי להוסיף יעד מוחקים קודם יעד אחר.", null, true);
  }

  // Area blocks and counts after the objectives changed.
  function redraw() {
    Areas.draw();
    EditorView.info();
  }

  // Typing in an objective's text, measure, time or a member's method.
  function input(el, ctx) {
    var o = objOf(el, ctx.a);
    if (!o) return;
    if (el.hasAttribute("data-of")) {
      Areas.change(ctx, Core.plan.setObjText(ctx.s, ctx.a.id, o.id, el.getAttribute("data-of"), el.value));
    } else if (el.hasAttribute("data-om")) {
      Areas.change(ctx, Core.plan.setMethod(ctx.s, ctx.a.id, o.id, el.getAttribute("data-om"), el.value));
    }
  }

  function autoBuild(ctx) {
    var s = ctx.s, id = ctx.a.id;
    var build = function () {
      var now = Editor.still(s);
      if (!now || !Editor.update(now, Core.plan.buildObjs(now, id))) return;
      if (Editor.isCurrent(now)) redraw();
      Base.toast("נבנו " + Core.byId(Editor.still(now).areas, id).objs.length + " יעדים עם דרכי עבודה. עוברים, מתקנים ומוסיפים לפי הצורך.");
    };
    if (!ctx.a.dif.length) Base.toast("כדאי קודם לסמן את הקשיים, כדי שהיעדים יתאימו. בונים בינתיים לפי היעדים הבסיסיים.");
    if (ctx.a.objs.length) {
      Base.ask("לבנות מחדש את היעדים?", "היעדים ודרכי העבודה שכבר כתובים בתחום הזה יוחלפו.", "כן, לבנות מחדש", build);
    } else build();
  }

  // A free objective; its text field gets the focus.
  function addFree(ctx) {
    var next = Core.plan.addFreeObj(ctx.s, ctx.a.id);
    if (!next) { full(); return; }
    var now = Areas.change(ctx, next);
    if (!now) return;
    redraw();
    var o = now.a.objs[now.a.objs.length - 1];
    var t = document.querySelector('[data-oid="' + CSS.escape(o.id) + '"] [data-of="t"]');
    if (t) t.focus();
  }

  // Choosing in the library select adds that objective.
  function addLib(sel, ctx) {
    var id = sel.value;
    if (!id) return;
    var next = Core.plan.addLibObj(ctx.s, ctx.a.id, id);
    if (!next) { full(); sel.value = ""; return; }
    if (Areas.change(ctx, next)) redraw();
  }

  // Removes at once; the message's "↩ ביטול" puts the objective back at its place.
  function remove(ctx, o) {
    var s = ctx.s, id = ctx.a.id, at = ctx.a.objs.indexOf(o);
    if (!Areas.change(ctx, Core.plan.removeObj(s, id, o.id))) return;
    redraw();
    Base.toast("היעד נמחק.", [{ label: "↩ ביטול", run: function () {
      var now = Editor.still(s);
      if (!now) return;
      var back = Core.plan.restoreObj(now, id, o, at);
      if (!back) { full(); return; }
      if (!Editor.update(now, back)) return;
      if (Editor.isCurrent(now)) redraw();
    } }]);
  }

  // A click on an objective's button or on the block's objective actions.
  function click(b, ctx) {
    if (b.hasAttribute("data-auto-objs")) return autoBuild(ctx);
    if (b.hasAttribute("data-addnew")) return addFree(ctx);
    var o = objOf(b, ctx.a);
    if (!o) return;
    if (b.hasAttribute("data-oup")) return Areas.moved(ctx.s, Core.plan.moveObj(ctx.s, ctx.a.id, o.id), "data-oid", "data-oup", o.id);
    if (b.hasAttribute("data-orm")) return remove(ctx, o);
  }

  return { html: html, drawMethLabels: drawMethLabels, input: input, addLib: addLib, click: click };
})();
