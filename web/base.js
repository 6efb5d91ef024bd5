var TOKEN = "__TOKEN__";
// Base: the page frame every window shares. Requests to the local server with
// the session token, the message strip, the busy layer, dialogs with their
// focus stack, the confirmation, the about dialog with the first-run terms,
// the page-wide click and Escape rules. The update check and the news bar
// (checkUpdates, showAd) are added to Base by the script that follows it.
var Base = (function () {
  "use strict";
  var SITE = "__SITEURL__";
  var FAIL = "משהו לא הצליח. נסו שוב.";
  var GONE = "התוכנה לא עונה. אולי היא נסגרה? פתחו אותה שוב.";
  var stack = [];        // focus stack: { id, el } per open dialog, last opened last
  var toastTimer = 0;
  var firstRun = false;  // the about dialog is showing the first-run terms
  var downOn = null;     // where the last pointer press began (outside clicks)
  var B = { news: null };  // news: the last update-and-announcement record

  function noop() {}
  function $(id) { return document.getElementById(id); }

  // One request: GET without a body, POST with one. Every failure rejects
  // with an Error whose message is ready to show; a refused answer also
  // carries its status and its decoded body (0 and {} when none came).
  function api(path, body) {
    var opts = { method: body === undefined ? "GET" : "POST", cache: "no-store",
      headers: { "X-Token": TOKEN, "Content-Type": "application/json" } };
    if (body !== undefined) opts.body = JSON.stringify(body);
    return fetch(path, opts).then(function (r) {
      return r.text().catch(function () { return ""; }).then(function (t) {
        var v = {};
        if (t) { try { v = JSON.parse(t); } catch (e) { v = {}; } }
        if (r.status < 200 || r.status > 299) {
          var m = v && typeof v === "object" && typeof v.error === "string" && v.error ? v.error : FAIL;
          var err = new Error(m);
          err.status = r.status;
          err.body = v;
          throw err;
        }
        return v;
      });
    }, function () { var err = new Error(GONE); err.status = 0; err.body = {}; throw err; });
  }

  function hideToast() {
    clearTimeout(toastTimer);
    toastTimer = 0;
    $("toast").hidden = true;
  }

  function toast(text, btns, bad) {
    var t = $("toast"), row = $("toastBtns");
    $("toastText").textContent = text == null ? "" : String(text);
    row.textContent = "";
    var list = Array.isArray(btns) ? btns : [];
    list.forEach(function (b) {
      var e = document.createElement("button");
      e.type = "button";
      e.textContent = b.label;
      e.addEventListener("click", function () { hideToast(); if (typeof b.run === "function") b.run(); });
      row.appendChild(e);
    });
    row.hidden = !list.length;
    t.classList.toggle("bad", bad === true);
    if (!t.hidden) {
      // A replacing message rises again like a new one.
      t.style.animation = "none";
      void t.offsetWidth;
      t.style.animation = "";
    }
    t.hidden = false;
    clearTimeout(toastTimer);
    toastTimer = setTimeout(hideToast, list.length ? 12000 : 5000);
  }

  function busy(text) {
    $("busyText").textContent = text ? String(text) : "רגע...";
    $("busy").hidden = !text;
  }

  function shown(el) { return !!(el.offsetWidth || el.offsetHeight || el.getClientRects().length); }

  // `want`, when given, is the element that receives the focus instead.
  function open(id, want) {
    var ov = $(id);
    if (!ov) return;
    if (ov.hidden) {
      stack.push({ id: id, el: document.activeElement });
      ov.hidden = false;
    }
    var els = ov.querySelectorAll("input, textarea, select, button"), pick = null, firstBtn = null;
    for (var i = 0; i < els.length; i++) {
      var e = els[i];
      if (e.tagName === "BUTTON" && !firstBtn && shown(e)) firstBtn = e;
      if (e.tagName === "INPUT" && e.type === "hidden") continue;
      if (e.tagName === "BUTTON" && e.classList.contains("x")) continue;
      if (e.disabled || !shown(e)) continue;
      pick = e;
      break;
    }
    pick = want || pick || firstBtn;
    setTimeout(function () { if (pick && !ov.hidden) pick.focus(); }, 30);
  }

  function close(id) {
    var ov = $(id);
    if (!ov || ov.hidden) return;
    ov.hidden = true;
    if (id === "about") firstRun = false;
    // Give the focus back to what had it when this dialog opened.
    var at = -1;
    for (var i = stack.length - 1; i >= 0; i--) if (stack[i].id === id) { at = i; break; }
    if (at < 0) return;
    var el = stack.splice(at, 1)[0].el;
    if (el && el.focus && document.contains(el)) el.focus();
  }

  function ask(title, text, label, action) {
    if (typeof label === "function") { action = label; label = ""; }
    $("askTitle").textContent = title == null ? "" : String(title);
    $("askText").textContent = text == null ? "" : String(text);
    $("askYes").textContent = label ? String(label) : "כן";
    $("askYes").onclick = function () {
      close("askDlg");
      if (typeof action === "function") action();
    };
    open("askDlg");
  }

  function showAbout(first) {
    firstRun = !!first;
    $("firstRun").hidden = !firstRun;
    $("aboutX").hidden = firstRun;
    // The terms are met at the agreement box, the one step that leads on.
    open("about", firstRun ? $("agree") : null);
  }

  // An emoji that opens a button's, heading's or caption's text is decoration:
  // it is moved into an element hidden from screen readers, so the name read
  // out is the words alone. The text shown stays exactly as it was.
  var EMOJI = /^(\s*)((?:\p{Extended_Pictographic}|[\u2713\u2795])(?:\uFE0F|\u200D\p{Extended_Pictographic})*\uFE0F?)/u;
  function hideEmoji(root) {
    var els = (root || document).querySelectorAll("button, h1, h2, h3, .cap, label > span, .lbl");
    for (var i = 0; i < els.length; i++) {
      var t = els[i].firstChild, m = t && t.nodeType === 3 && EMOJI.exec(t.nodeValue);
      if (!m) continue;
      var span = document.createElement("span");
      span.setAttribute("aria-hidden", "true");
      span.textContent = m[2];
      t.nodeValue = t.nodeValue.slice(m[0].length);
      els[i].insertBefore(span, t);
      if (m[1]) els[i].insertBefore(document.createTextNode(m[1]), span);
    }
  }

  // Keyboard shortcuts of a page: each { keys, label, code, ctrl, alt, run }
  // (code as KeyboardEvent.code, so they work in any keyboard layout). They
  // are listed in the about dialog.
  var keys = [];
  function shortcuts(list) {
    keys = list.slice();
    var box = $("aboutKeys");
    if (!box) {
      box = document.createElement("div");
      box.id = "aboutKeys";
      $("aboutText").parentNode.insertBefore(box, $("aboutText").nextSibling);
    }
    box.textContent = "";
    var h = document.createElement("h3");
    h.textContent = "קיצורי מקשים";
    var dl = document.createElement("dl");
    keys.forEach(function (k) {
      var dt = document.createElement("dt"), dd = document.createElement("dd"), kbd = document.createElement("kbd");
      kbd.textContent = k.keys;
      kbd.dir = "ltr";
      dt.appendChild(kbd);
      dd.textContent = k.label;
      dl.appendChild(dt);
      dl.appendChild(dd);
    });
    box.appendChild(h);
    box.appendChild(dl);
  }
  document.addEventListener("keydown", function (ev) {
    if (ev.repeat) return;
    for (var i = 0; i < keys.length; i++) {
      var k = keys[i];
      if (ev.code !== k.code || !!ev.ctrlKey !== !!k.ctrl || !!ev.altKey !== !!k.alt || ev.shiftKey || ev.metaKey) continue;
      // No shortcut while a dialog is open, other than the search's own.
      if (document.querySelector(".ov:not([hidden])")) return;
      ev.preventDefault();
      k.run();
      return;
    }
  });

  function link(url) { return api("/api/link", { url: url }).catch(noop); }

  function updates(quiet) {
    if (typeof B.checkUpdates !== "function") return;
    var p = B.checkUpdates(quiet);
    if (p && p.catch) p.catch(noop);
  }

  function start(desc, opts) {
    $("aboutText").textContent = desc == null ? "" : String(desc);
    setInterval(function () { fetch("/alive", { cache: "no-store" }).catch(noop); }, 5000);
    return api("/api/state").then(function (st) {
      $("startBtn").onclick = function () {
        api("/api/accept", {}).catch(noop);
        close("about");
        if (opts && typeof opts.firstRunDone === "function") opts.firstRunDone();
      };
      if (!st || !st.prefs || st.prefs.accepted !== true) showAbout(true);
      setTimeout(function () { updates(true); }, 1500);
      return st;
    });
  }

  // Page-wide rules, bound as soon as the frame loads.
  document.addEventListener("mousedown", function (ev) { downOn = ev.target; }, true);
  document.addEventListener("click", function (ev) {
    var t = ev.target;
    if (!t || !t.closest) return;
    var c = t.closest("[data-close]");
    if (c) { close(c.getAttribute("data-close")); return; }
    if (t.classList.contains("ov")) {
      // Only a press that also began on the dim area counts as a click outside.
      if (t.id !== "about" && (downOn === null || downOn === t)) close(t.id);
      return;
    }
    var a = t.closest("a[href]");
    if (a && a.href.indexOf("https://") === 0) {
      ev.preventDefault();
      link(a.href);
    }
  });
  document.addEventListener("keydown", function (ev) {
    if (ev.key !== "Escape" && ev.key !== "Esc") return;
    var ovs = document.querySelectorAll(".ov"), top = null;
    for (var i = 0; i < ovs.length; i++) if (!ovs[i].hidden) top = ovs[i];
    if (top && !(top.id === "about" && firstRun)) { ev.preventDefault(); close(top.id); return; }
    if (!$("toast").hidden) hideToast();
  });
  $("toastX").addEventListener("click", hideToast);
  $("aboutX").addEventListener("click", function () { close("about"); });
  $("agree").addEventListener("change", function () { $("startBtn").disabled = !$("agree").checked; });
  $("siteBtn").addEventListener("click", function () { link(SITE); });
  $("updBtn").addEventListener("click", function () { updates(false); });

  B.$ = $;
  B.api = api;
  B.toast = toast;
  B.busy = busy;
  B.open = open;
  B.close = close;
  B.ask = ask;
  B.showAbout = showAbout;
  B.hideEmoji = hideEmoji;
  B.shortcuts = shortcuts;
  B.start = start;
  return B;
})();
