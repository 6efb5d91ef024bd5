// The update check and the news bar, added to Base: checkUpdates asks
// /api/news (quietly at start, visibly from the about dialog) and showAd draws
// the first announcement not yet dismissed under the header.
(function (B) {
  "use strict";

  function noop() {}

  // Opens an address in the user's browser; failures are not reported.
  function link(url) { return B.api("/api/link", { url: url }).catch(noop); }

  function button(label, cls, run) {
    var b = document.createElement("button");
    b.type = "button";
    if (cls) b.className = cls;
    b.textContent = label;
    b.addEventListener("click", run);
    return b;
  }

  function checkUpdates(quiet) {
    var line = B.$("updText");
    if (!quiet && line) { line.textContent = "בודקים..."; line.hidden = false; }
    return B.api("/api/news").then(function (n) {
      n = n && typeof n === "object" ? n : {};
      B.news = n;
      var get = function () { link(n.url); };
      if (!quiet && line) {
        if (n.error) line.textContent = "לא הצלחנו לבדוק עכשיו. אולי אין חיבור לאינטרנט.";
        else if (n.newer) line.textContent = "יש גרסה חדשה: " + (n.latest || "") + (n.notes ? ". " + n.notes : "");
        else line.textContent = "יש לכם את הגרסה החדשה ביותר.";
        if (n.newer) {
          line.appendChild(document.createElement("br"));
          line.appendChild(button("⬇ להורדת הגרסה החדשה", "gold", get));
        }
      } else if (n.newer) {
        B.toast("יש גרסה חדשה של התוכנה (" + (n.latest || "") + "). העבודות השמורות יישארו.",
          [{ label: "⬇ להורדה", run: get }]);
      }
      showAd();
      return n;
    }, function (err) {
      if (!quiet && line) line.textContent = "לא הצלחנו לבדוק עכשיו.";
      throw err;
    });
  }

  function showAd() {
    var bar = B.$("news");
    if (!bar) return;
    var ads = B.news && Array.isArray(B.news.ads) ? B.news.ads : [];
    if (!ads.length) { bar.hidden = true; bar.textContent = ""; return; }
    var ad = ads[0] && typeof ads[0] === "object" ? ads[0] : {};
    bar.textContent = "";
    var ic = document.createElement("span");
    ic.className = "ic";
    ic.setAttribute("aria-hidden", "true");
    ic.textContent = "📣";
    bar.appendChild(ic);
    var p = document.createElement("p");
    if (ad.title) {
      var t = document.createElement("b");
      t.textContent = String(ad.title);
      p.appendChild(t);
      p.appendChild(document.createTextNode(" "));
    }
    p.appendChild(document.createTextNode(ad.text == null ? "" : String(ad.text)));
    bar.appendChild(p);
    if (ad.link) bar.appendChild(button(ad.label ? String(ad.label) : "לפרטים", "gold", function () { link(ad.link); }));
    var x = button("×", "x", function () {
      var hadFocus = bar.contains(document.activeElement);
      B.api("/api/adseen", { id: ad.id }).catch(noop);
      ads.shift();
      showAd();
      // A keyboard user stays in the bar while announcements remain.
      var next = bar.querySelector("button.x");
      if (hadFocus && next && !bar.hidden) next.focus();
    });
    x.setAttribute("aria-label", "סגירת ההודעה");
    bar.appendChild(x);
    bar.hidden = false;
  }

  B.checkUpdates = checkUpdates;
  B.showAd = showAd;
})(Base);
