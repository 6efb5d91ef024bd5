// Core.bank: the teacher's own bank of wordings. A text she wrote for one
// pupil becomes a template (the pupil's name and grade as fields, the words
// that agree with the pupil as "[masculine|feminine]" alternatives); the
// bank's entries are added, edited, removed, listed, exported, imported from
// a colleague's file and merged with what another window stored. Pure
// functions: they return new records and never change their arguments.
var Core = (function (Core) {
  "use strict";

  var LIB = Core.LIB;
  var HEB = Core.HEB;
  var MAX = Core.BANK_MAX;
  var FILE_MAX = 20 * 1024 * 1024;
  var F_NAME = "{שם}", F_GRADE = "{כיתה}";

  function has(o, k) {
    return o != null && Object.prototype.hasOwnProperty.call(o, k);
  }
  function isObj(v) {
    return v !== null && typeof v === "object" && !Array.isArray(v);
  }
  function esc(t) {
    return t.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  }

  var norm = Core.bankNorm;
  var key = function (e) {
    var x = Core.bankEntry(e);
    return x ? Core.bankKey(x) : "";
  };

  // ------------------------------------------------------------- lexicon

  // Word pairs that agree with the pupil: every alternative of the library
  // (a multi-word alternative read word by word when both sides have as many
  // words), and the pronouns and common forms below. A few pairs mislead
  // more than they help and are left out ("את" is mostly the object marker,
  // "חברה" a friend of the pupil's own gender only by choice); for a boy, a
  // few words that are mostly something else ("מספר" a number, "בוחן" a
  // quiz) count only as verbs (see `agrees`). Pairs spelled alike on both
  // sides need no alternative.
  var COMMON = [
    "הוא|היא", "לו|לה", "שלו|שלה", "אותו|אותה", "בו|בה", "עצמו|עצמה", "לעצמו|לעצמה",
    "בעצמו|בעצמה", "ממנו|ממנה", "עליו|עליה", "אליו|אליה", "איתו|איתה", "עמו|עמה",
    "כלפיו|כלפיה", "לפניו|לפניה", "בעיניו|בעיניה", "גילו|גילה", "אינו|אינה",
    "התלמיד|התלמידה", "תלמיד|תלמידה", "הילד|הילדה", "ילד|ילדה",
    "לומד|לומדת", "נעזר|נעזרת", "מצליח|מצליחה", "משתתף|משתתפת", "זקוק|זקוקה",
    "מסוגל|מסוגלת", "מגיע|מגיעה", "קורא|קוראת", "כותב|כותבת", "יודע|יודעת",
    "אוהב|אוהבת", "נהנה|נהנית", "מבין|מבינה", "שולט|שולטת", "רוכש|רוכשת",
    "מתפקד|מתפקדת", "מתמודד|מתמודדת", "פעיל|פעילה", "חברותי|חברותית",
    "מנומס|מנומסת", "מוכשר|מוכשרת", "ביישן|ביישנית", "מרוכז|מרוכזת",
    "מעוניין|מעוניינת", "מתעניין|מתעניינת", "מתרכז|מתרכזת", "מתאמץ|מתאמצת",
    "מתוסכל|מתוסכלת", "מסיים|מסיימת", "מתחיל|מתחילה", "ממשיך|ממשיכה",
    "מעדיף|מעדיפה", "אובחן|אובחנה", "הופנה|הופנתה", "נבדק|נבדקה", "טופל|טופלה",
    "למד|למדה", "קיבל|קיבלה", "התקדם|התקדמה", "השתפר|השתפרה", "נולד|נולדה",
    "מטופל|מטופלת", "מאובחן|מאובחנת", "מתקדם|מתקדמת", "משתפר|משתפרת", "שקט|שקטה",
    "נבחן|נבחנת"
  ];
  // Forms read for a girl only: "תלמידת כיתה ד׳" has "תלמיד" for a boy.
  var COMMON_F = ["תלמיד|תלמידת", "ילד|ילדת"];
  // The pronouns: never read as an adjective of the noun before them.
  var PRONOUNS = {};
  COMMON.slice(0, 17).forEach(function (p) { p.split("|").forEach(function (w) { PRONOUNS[w] = 1; }); });
  // Pairs left out; words a boy's text holds mostly as something else.
  var NOT_PAIRS = { "אתה|את": 1, "חבר|חברה": 1, "שים|שימי": 1 };
  var NOT_M = { "מספר": 1, "בוחן": 1, "אוכל": 1, "סופר": 1, "פועל": 1, "יוצא": 1, "שומר": 1 };
  var NOT_F = { "את": 1 };

  var ALT_RE = /\[([^|\]]*)\|([^\]]*)\]/g;
  var WORD_RE = new RegExp("^[" + HEB + "]+$");

  function buildLexicon() {
    var byM = Object.create(null), byF = Object.create(null), alike = Object.create(null);
    var pairs = Object.create(null), n = 0;
    function pair(a, b) {
      if (a === b) { alike[a] = 1; return; }
      if (!WORD_RE.test(a) || !WORD_RE.test(b)) return;
      // A ו both sides begin with is a prefix, not part of the word.
      if (a.charAt(0) === "ו" && b.charAt(0) === "ו" && a.length > 2 && b.length > 2) {
        a = a.slice(1); b = b.slice(1);
      }
      var p = a + "|" + b;
      if (pairs[p] || NOT_PAIRS[p]) return;
      pairs[p] = 1;
      n++;
      (byM[a] = byM[a] || []).push(b);
      if (!NOT_F[b]) (byF[b] = byF[b] || []).push(a);
    }
    function walk(v, depth) {
      if (depth > 8) return;
      if (typeof v === "string") {
        if (v.indexOf("[") < 0) return;
        var m;
        ALT_RE.lastIndex = 0;
        while ((m = ALT_RE.exec(v)) !== null) {
          var a = m[1].trim().split(/\s+/), b = m[2].trim().split(/\s+/);
          if (a.length !== b.length) continue;
          for (var i = 0; i < a.length; i++) pair(a[i], b[i]);
        }
      } else if (Array.isArray(v)) {
        for (var j = 0; j < v.length; j++) walk(v[j], depth + 1);
      } else if (isObj(v)) {
        for (var k in v) if (has(v, k)) walk(v[k], depth + 1);
      }
    }
    // The roles' labels name the staff, not the pupil.
    for (var k in LIB) if (has(LIB, k) && k !== "ROLES") walk(LIB[k], 0);
    for (var c = 0; c < COMMON.length; c++) {
      var ab = COMMON[c].split("|");
      pair(ab[0], ab[1]);
    }
    for (var cf = 0; cf < COMMON_F.length; cf++) {
      var fm = COMMON_F[cf].split("|");
      if (!byF[fm[1]]) { byF[fm[1]] = [fm[0]]; n++; }
    }
    // A word with two partners, or spelled alike in some alternative, is no
    // sure guess.
    var m2f = Object.create(null), f2m = Object.create(null);
    for (var w in byM) if (byM[w].length === 1 && !alike[w]) m2f[w] = byM[w][0];
    for (var x in byF) if (byF[x].length === 1 && !alike[x]) f2m[x] = byF[x][0];
    return { m2f: m2f, f2m: f2m, size: n };
  }

  var LEX = null;
  function lexicon() {
    if (!LEX) LEX = buildLexicon();
    return LEX;
  }

  // ------------------------------------------------------------ templates

  // The pieces of a text: { t, at, fixed }. Fixed pieces (alternatives and
  // fields, written or found) are never looked into again.
  var KEEP_RE = /\[[^|\]]*\|[^\]]*\]|\{שם\}|\{כיתה\}/g;

  function pieces(text) {
    var out = [], from = 0, m;
    KEEP_RE.lastIndex = 0;
    while ((m = KEEP_RE.exec(text)) !== null) {
      if (m.index > from) out.push({ t: text.slice(from, m.index), at: from, fixed: false });
      out.push({ t: m[0], at: m.index, fixed: true });
      from = m.index + m[0].length;
    }
    if (from < text.length) out.push({ t: text.slice(from), at: from, fixed: false });
    return out;
  }

  // Runs `re` over every free piece; `fn(match, at, before, after)` gives
  // the fixed text to put in place of a match, or null to leave it. `at` is
  // the place in the text as written; `before` and `after` are the text
  // around the match as it stands so far (fields and alternatives found
  // already in place).
  function pass(list, re, fn) {
    var out = [], done = "";
    for (var i = 0; i < list.length; i++) {
      var p = list[i];
      if (p.fixed) { out.push(p); done += p.t; continue; }
      var from = 0, m, rest = null;
      re.lastIndex = 0;
      while ((m = re.exec(p.t)) !== null) {
        if (!m[0]) { re.lastIndex++; continue; }
        if (rest === null) rest = list.slice(i + 1).map(function (x) { return x.t; }).join("").slice(0, 80);
        var end = m.index + m[0].length;
        var before = (done + p.t.slice(from, m.index)).slice(-200);
        var r = fn(m, p.at + m.index, before, p.t.slice(end) + rest);
        if (r == null) continue;
        if (m.index > from) out.push({ t: p.t.slice(from, m.index), at: p.at + from, fixed: false });
        out.push({ t: r, at: p.at + m.index, fixed: true });
        done += p.t.slice(from, m.index) + r;
        from = end;
      }
      if (from < p.t.length) out.push({ t: p.t.slice(from), at: p.at + from, fixed: false });
      done += p.t.slice(from);
      if (done.length > 800) done = done.slice(-200);
    }
    return out;
  }

  var L = HEB + "A-Za-z";
  var PRE = "[ושהבכלמ]{0,3}";
  // "כותב(ת)", "התלמיד(ה)": the parenthesised ending.
  var PAREN_RE = new RegExp("(?<![" + HEB + "])([" + HEB + "]{2,})\\((ית|תה|ה|ת)\\)(?![" + HEB + "])", "g");

  // Prefixed names that are words of their own ("לאור" is "in the light of").
  var NAME_WORDS = { "לאור": 1, "באור": 1, "מאור": 1, "בחן": 1, "בטל": 1, "מגל": 1 };

  var NAME_BARE = { "לי": 1, "עד": 1, "אור": 1, "חן": 1 };

  function nameRe(name) {
    var words = name.split(/\s+/).map(esc).join("\\s+");
    return new RegExp("(?<![" + L + "])(" + PRE + ")(" + words + ")(?![" + L + "])", "g");
  }

  // The grade's letters (or digits) without geresh and gershayim: "י״א" and
  // "יא" are one grade.
  var MARKS = "'\u05F3\"\u05F4`\u2019";
  function gradeKey(g) {
    return String(g || "").replace(new RegExp("[" + MARKS + "\\s]", "g"), "");
  }
  function gradeRe(gk) {
    var parts = gk.split("").map(esc);
    var body = parts.join("[" + MARKS + "]?") + "[" + MARKS + "]?";
    return new RegExp("(?<![" + L + "0-9" + MARKS + "])" + body + "(?![" + L + "0-9" + MARKS + "])", "g");
  }
  // A grade is read only where it stands after a word that names a class or
  // a pupil: "כיתה ד׳", "בכיתה ד'", "תלמידת ה׳".
  var GRADE_BEFORE_RE = new RegExp(
    "(?<![" + HEB + "])[ושהבכלמ]{0,3}(?:כיתה|כיתת|כתה|כתת|שכבה|שכבת|תלמיד|תלמידה|תלמידת|התלמיד|התלמידה)\\s+$");

  var HWORD_RE = new RegExp("(?<![" + HEB + MARKS + "])[\u05D0-\u05EA]+(?![" + HEB + MARKS + "])", "g");
  var PREFIX_ANY = ["וכש", "וש", "כש", "ו", "ש"];
  var PREFIX_OWN = ["וב", "ול", "ומ", "וכ", "שב", "של", "ב", "ל", "מ", "כ"];
  // Words after which "הוא"/"היא" and "עצמו"/"עצמה" do not stand for the
  // pupil: a definite noun ("הקושי הוא", "המשימה עצמה").
  var DEFINITE_RE = new RegExp("(?<![" + HEB + "])[וש]{0,2}ה[\u05D0-\u05EA]+\\s+$");
  // A word ending in ה or ת right before a feminine form is most likely a
  // noun that the form describes ("משימה עצמאית").
  var FEM_NOUN_RE = new RegExp("(?<![" + HEB + "])[\u05D0-\u05EA]+[הת]\\s+$");
  var PLURAL_ADV = { "קרובות": 1, "תכופות": 1, "רבות": 1, "פעמים": 1 };
  // After "אותו"/"אותה": what makes it "him"/"her" rather than "the same".
  var AFTER_OTO_RE = new RegExp("^(?:\\s*(?:$|[^\\s" + HEB + "])|\\s+(?:[לבכו][\u05D0-\u05EA]+|על|עם|אל|שוב|היטב|עוד|גם|רק|כל|מדי|פעם)(?![" + HEB + "]))");

  // The pair a word of the text belongs to, with its prefix, or null.
  function lookup(w, masc) {
    var X = lexicon(), map = masc ? X.m2f : X.f2m;
    if (map[w]) return { pre: "", w: w, other: map[w] };
    var tries = [PREFIX_ANY, PREFIX_OWN];
    for (var t = 0; t < tries.length; t++) {
      for (var i = 0; i < tries[t].length; i++) {
        var p = tries[t][i];
        if (w.lastIndexOf(p, 0) !== 0) continue;
        var stem = w.slice(p.length);
        // A short stem after a prefix is too often a word of its own: "מידה"
        // is a measure, not "מ" and "ידה". Only a pronoun ("ולה") may be short.
        if (stem.length < (t === 1 ? 4 : 3) && !(t === 0 && PRONOUNS[stem])) continue;
        if (!map[stem]) continue;
        var o = map[stem];
        // ב, ל, מ and כ go only before a possessive or pronoun ending
        // ("בעבודתו", "למענה"), never before a verb ("בעבר").
        if (t === 1 && !own(masc ? stem : o, masc ? o : stem) && !PUPIL_NOUN[stem]) continue;
        return { pre: p, w: stem, other: o };
      }
    }
    return null;
  }
  // The nouns that name the pupil take a preposition too: "לתלמידה".
  var PUPIL_NOUN = { "תלמיד": 1, "תלמידה": 1, "ילד": 1, "ילדה": 1 };
  function own(m, f) {
    return m.length >= 2 && f.length >= 2 && m.charAt(m.length - 1) === "ו" && f.charAt(f.length - 1) === "ה";
  }

  function template(text, s) {
    var src = text == null ? "" : String(text);
    var res = { t: src, name: false, grade: false, words: [] };
    try {
      s = s || {};
      var masc = s.g === "m";
      var list = pieces(src);
      var words = [];
      var alt = function (m, f, at) {
        words.push({ at: at, f: f, m: m });
        return "[" + m + "|" + f + "]";
      };
      // Forms written for both genders at once.
      list = pass(list, Core.PRON_RE, function (m, at) { return alt("הוא", "היא", at); });
      var both = function (m, at) { return alt(m[1], Core.feminine(m[1], m[2]), at); };
      list = pass(list, Core.SLASH_RE, both);
      list = pass(list, PAREN_RE, both);
      // The name: the whole of it first, then the first name.
      var full = typeof s.name === "string" ? s.name.trim() : "";
      var names = [];
      if (full) {
        names.push(full);
        var f1 = full.split(/\s+/)[0];
        if (f1 !== full) names.push(f1);
      }
      for (var i = 0; i < names.length; i++) {
        var nm = names[i];
        list = pass(list, nameRe(nm), function (m, at, before) {
          if (m[1] && (nm.length < 3 || NAME_WORDS[m[1] + nm])) return null;
          // A name that is a common word ("לי", "עד") or of two letters
          // ("בת" of "בת שבע") only where a sentence starts.
          if (!m[1] && (NAME_BARE[nm] || nm.length < 3) && /\S/.test(before) && !/[.!?;:,\n]\s*$/.test(before)) return null;
          res.name = true;
          return m[1] + F_NAME;
        });
      }
      // The grade.
      var gk = gradeKey(s.grade);
      if (gk && gk.length <= 4) {
        list = pass(list, gradeRe(gk), function (m, at, before) {
          if (!GRADE_BEFORE_RE.test(src.slice(Math.max(0, at - 30), at)) && !GRADE_BEFORE_RE.test(before)) return null;
          res.grade = true;
          return F_GRADE;
        });
      }
      // Words that agree with the pupil.
      list = pass(list, HWORD_RE, function (m, at, before, after) {
        var hit = lookup(m[0], masc);
        if (!hit || !agrees(hit, before, after, masc)) return null;
        var mw = masc ? hit.pre + hit.w : hit.pre + hit.other;
        var fw = masc ? hit.pre + hit.other : hit.pre + hit.w;
        return alt(mw, fw, at);
      });
      if (!words.length && !res.name && !res.grade) return res;
      res.t = list.map(function (p) { return p.t; }).join("");
      res.words = words.sort(function (a, b) { return a.at - b.at; });
      return res;
    } catch (e) {
      return { t: src, name: false, grade: false, words: [] };
    }
  }

  // Whether a word found in the lexicon stands for the pupil here, judged by
  // the words around it (`before` and `after` as the text stands so far).
  function agrees(hit, before, after, masc) {
    var w = hit.w, prev = lastWord(before), next = firstWord(after);
    // Right after the pupil, a word of the pupil or where a sentence starts.
    var subj = !prev || /[.!?;:\n]\s*$/.test(before) || known(before, masc);
    // Words that are mostly something else for a boy ("מספר המילים", "בוחן
    // שבועי") count only before a preposition that makes them verbs:
    // "שומר על", "בוחן את", "יוצא מהכיתה".
    if (masc && has(NOT_M, w) && !(prev && known(before, masc)) &&
        !(VERB_NEXT[next] || /^מה[\u05D0-\u05EA]{2}/.test(next))) return false;
    // "בעל פה" is "orally", not "a possessor of".
    if (w === "בעל" && next === "פה") return false;
    // After a definite noun, "הוא" is the copula and "עצמה" "itself":
    // "הקושי הוא", "המשימה עצמה".
    if (COPULA[w] && !hit.pre && copula(before, masc)) return false;
    // "אותה משימה" is "the same task", "באותו יום" "on the same day".
    if (w === "אותו" || w === "אותה") {
      if (hit.pre && hit.pre !== "ו") return false;
      if (!AFTER_OTO_RE.test(after)) return false;
    }
    // "שבו", "שבה": "in which".
    if ((w === "בו" || w === "בה") && hit.pre.indexOf("ש") >= 0) return false;
    // A pronoun after a preposition may stand for a noun of its sentence
    // ("מבצעת הוראה ... אותה", "בשיחה עליו"): taken only in a sentence
    // without a word that looks like a noun before it.
    if (OBJECT[w] && nounBefore(before, masc)) return false;
    // Nor is it the pupil right after a verb whose subject is the pupil
    // (that would be "עצמו"): "משחק [שהפסיד|שהפסידה] בו".
    if (OBJECT[w] && prev && known(before, masc) && !/\}\s*$/.test(before)) return false;
    // An adjective describes the pupil right after the pupil or another word
    // that agrees ("{שם} רגועה ומוכנה"), not after a noun ("חלק פעיל").
    if (ADJ[w] && !subj) return false;
    // A future form with a noun right after it has that noun as its subject:
    // "כמה זמן תיקח משימה".
    if (!masc && w.charAt(0) === "ת" && hit.other.charAt(0) === "י" && w.slice(1) === hit.other.slice(1) &&
        !hit.pre && !subj && nounish(next, masc) && !mentioned(before, masc)) return false;
    // A verb with the relative ש after a noun may agree with that noun
    // ("לבוחן שכותב"): taken only when the noun cannot be its subject, a
    // feminine-looking noun before a masculine verb ("הוראה שקיבל").
    if ((hit.pre === "ש" || hit.pre === "וש") && !subj && !PRONOUNS[w]) {
      var pw = prev.replace(/[^\u05D0-\u05EA]+/g, "");
      if (pw === prev && nounish(pw, masc) && (masc ? !/[הת]$/.test(pw) : /[הת]$/.test(pw))) return false;
    }
    // A feminine form right after a noun ending in ה or ת most likely
    // describes that noun ("משימה עצמאית"); not after "לעיתים קרובות".
    if (!masc && !hit.pre && !PRONOUNS[w] && !own(hit.other, w) && !subj && prev.length > 2 &&
        FEM_NOUN_RE.test(before) && !PLURAL_ADV[prev]) return false;
    return true;
  }

  // "הקושי העיקרי (שלו) הוא": "הוא" after a definite noun that is the
  // subject is the copula. After a definite word that only describes a
  // noun with a preposition ("בבוחן השבועי הוא") it is the pupil.
  function copula(before, masc) {
    var t = before.replace(/\s*(?:\[שלו\|שלה\]|של[וה])\s*$/, " ");
    if (!DEFINITE_RE.test(t)) return false;
    var ws = t.trim().split(/\s+/), i = ws.length - 1;
    if (lookup(ws[i], masc)) return false;
    while (i >= 0 && /^[וש]{0,2}ה[\u05D0-\u05EA]+$/.test(ws[i])) i--;
    return !(i >= 0 && /^ו?[בלמ][\u05D0-\u05EA]{2,}$/.test(ws[i]));
  }

  var VERB_NEXT = { "על": 1, "את": 1, "אל": 1, "עם": 1 };
  // Whether the text before already speaks of the pupil (a field or a word
  // that agrees).
  function mentioned(before, masc) {
    if (/\{שם\}|\[[^|\]]*\|[^\]]*\]/.test(before)) return true;
    var ws = before.split(/[^\u05D0-\u05EA]+/);
    for (var i = 0; i < ws.length; i++) if (ws[i] && lookup(ws[i], masc)) return true;
    return false;
  }

  var COPULA = { "הוא": 1, "היא": 1, "עצמו": 1, "עצמה": 1 };
  var OBJECT = { "בו": 1, "בה": 1, "עליו": 1, "עליה": 1, "איתו": 1, "איתה": 1, "ממנו": 1, "ממנה": 1,
    "אליו": 1, "אליה": 1, "אותו": 1, "אותה": 1, "עמו": 1, "עמה": 1 };
  var ADJ = {};
  ["פעיל", "פעילה", "שקט", "שקטה", "מרוכז", "מרוכזת", "רגוע", "רגועה", "מוכן", "מוכנה", "אחראי", "אחראית",
    "חברותי", "חברותית", "מנומס", "מנומסת", "מוכשר", "מוכשרת", "ביישן", "ביישנית", "מתוסכל",
    "מתוסכלת", "מתקדם", "מתקדמת", "מעוניין", "מעוניינת"].forEach(function (w) { ADJ[w] = 1; });
  var SENT_END_RE = /[.!?;:\n]/;

  function lastWord(t) {
    var m = /(\S+)\s*$/.exec(t);
    return m ? m[1] : "";
  }
  function firstWord(t) {
    var m = new RegExp("^\\s+([" + HEB + "]+)").exec(t);
    return m ? m[1] : "";
  }

  // A word of the text that looks like a noun: with the article or a
  // preposition before it, or, in a girl's text, ending in ה or ת; never a
  // word that agrees with the pupil, nor a field.
  function nounish(w, masc) {
    if (!/^[\u05D0-\u05EA]+$/.test(w) || w.length < 3 || lookup(w, masc)) return false;
    if (/^[ושכ]{0,2}ה/.test(w) && w.length >= 4) return true;
    if (/^ו?(?:[בל]|כ(?!ש))/.test(w) && w.length >= 4) return true;
    return !masc && /[הת]$/.test(w);
  }
  // A plural ("ההורים מעודדים אותו") is no noun a singular pronoun stands
  // for, unless it ends a chain of nouns whose head is singular ("אוצר
  // המילים ... בו").
  function referent(ws, j, masc) {
    var w = ws[j];
    if (!nounish(w, masc)) return false;
    if (!/(?:ים|ות)$/.test(w)) return true;
    var p = j > 0 ? ws[j - 1] : "";
    return w.charAt(0) === "ה" && /^[\u05D0-\u05EA]{2,}$/.test(p) && !/^[וש]?ה/.test(p);
  }
  function nounBefore(before, masc) {
    var cut = -1;
    for (var i = before.length - 1; i >= 0; i--) if (SENT_END_RE.test(before.charAt(i))) { cut = i; break; }
    var part = before.slice(cut + 1).replace(/\[[^\]]*\]|\{[^}]*\}/g, " ~ ");
    // The word right before governs the pronoun ("לעודד אותה"), and is no
    // noun it could stand for.
    var ws = part.trim().split(/\s+/).map(function (w) { return w.replace(/[^\u05D0-\u05EA]+/g, ""); });
    for (var j = 0; j < ws.length - 1; j++) if (referent(ws, j, masc)) return true;
    return false;
  }

  // Whether the last word of `before` is itself a word that agrees with the
  // pupil (or a field): "התלמיד הוא", "{שם} היא".
  function known(before, masc) {
    var t = before.replace(/\s+$/, "");
    if (/[\]}]$/.test(t)) return true;
    var w = t.split(/\s+/).pop();
    return !!w && !!lookup(w, masc);
  }

  // ---------------------------------------------------------------- forms

  function forms(t) {
    var s = t == null ? "" : String(t);
    return {
      m: s.replace(ALT_RE, function (_, a) { return a; }),
      f: s.replace(ALT_RE, function (_, a, b) { return b; })
    };
  }

  // Tokens for the word-level difference: words (letters, digits, geresh
  // and quotes inside them), the fields, whitespace runs, and single marks.
  var TOK_RE = new RegExp(
    "\\{שם\\}|\\{כיתה\\}|[" + L + "0-9" + MARKS + "_%]+|\\s+|[^\\s]", "g");
  function tokens(t) {
    return t.match(TOK_RE) || [];
  }
  function isWord(tok) {
    return /[\u05D0-\u05EAA-Za-z0-9{]/.test(tok);
  }

  var PLAIN = { "[": "(", "]": ")", "|": "/" };
  function plain(t) {
    return (t == null ? "" : String(t)).replace(/[[\]|]/g, function (c) { return PLAIN[c]; });
  }

  // The template whose two forms are exactly m and f: the longest common
  // run of tokens (words weigh more than blanks and marks) stays as it is,
  // and each run between that differs becomes one alternative.
  function fromForms(m, f) {
    // A template cannot hold brackets or bars of its own: they become
    // parentheses and a slash.
    m = plain(m);
    f = plain(f);
    if (m === f) return m;
    var a = tokens(m), b = tokens(f);
    // Common start and end first, so the table below stays small.
    var s0 = 0;
    while (s0 < a.length && s0 < b.length && a[s0] === b[s0]) s0++;
    var e0 = 0;
    while (e0 < a.length - s0 && e0 < b.length - s0 && a[a.length - 1 - e0] === b[b.length - 1 - e0]) e0++;
    var A = a.slice(s0, a.length - e0), B = b.slice(s0, b.length - e0);
    var ops;
    if (A.length * B.length > 250000) {
      ops = [{ m: A.join(""), f: B.join("") }];
    } else {
      ops = diff(A, B);
    }
    var out = a.slice(0, s0).join("");
    for (var i = 0; i < ops.length; i++) {
      var o = ops[i];
      if (o.same != null) out += o.same;
      else out += "[" + o.m + "|" + o.f + "]";
    }
    out += a.slice(a.length - e0).join("");
    return out;
  }

  function diff(A, B) {
    var n = A.length, k = B.length, i, j;
    var W = function (t) { return isWord(t) ? 2 : 1; };
    // L[i][j]: the weight of the best common run of A[i..] and B[j..].
    var T = new Array((n + 1) * (k + 1));
    for (i = n; i >= 0; i--) {
      for (j = k; j >= 0; j--) {
        var x = i * (k + 1) + j;
        if (i === n || j === k) { T[x] = 0; continue; }
        if (A[i] === B[j]) T[x] = T[x + k + 2] + W(A[i]);
        else T[x] = Math.max(T[x + k + 1], T[x + 1]);
      }
    }
    var ops = [], cm = "", cf = "";
    var flush = function () {
      if (cm || cf) ops.push({ m: cm, f: cf });
      cm = cf = "";
    };
    i = 0; j = 0;
    while (i < n || j < k) {
      var y = i * (k + 1) + j;
      if (i < n && j < k && A[i] === B[j] && T[y] === T[y + k + 2] + W(A[i])) {
        flush();
        ops.push({ same: A[i] });
        i++; j++;
      } else if (j < k && (i === n || T[y + 1] >= T[y + k + 1])) {
        cf += B[j++];
      } else {
        cm += A[i++];
      }
    }
    flush();
    return tidyOps(ops);
  }

  // Runs that stay alike, one after another, joined into one.
  function tidyOps(ops) {
    var res = [];
    for (var r = 0; r < ops.length; r++) {
      var p = ops[r], last = res[res.length - 1];
      if (p.same != null && last && last.same != null) last.same += p.same;
      else res.push(p);
    }
    return res;
  }

  // ---------------------------------------------------------------- entries

  function items(bank) {
    return isObj(bank) && Array.isArray(bank.items) ? bank.items : [];
  }
  function copyList(bank) {
    return norm({ items: items(bank) }).items;
  }

  function add(bank, e) {
    var list = copyList(bank);
    var x = Core.bankEntry(Object.assign({}, isObj(e) ? e : {}, { id: "", ts: Date.now() }));
    if (!x) return { bank: { items: list }, id: "", dup: false, bad: true };
    var kx = Core.bankKey(x);
    for (var i = 0; i < list.length; i++) {
      if (Core.bankKey(list[i]) === kx) return { bank: { items: list }, id: list[i].id, dup: true };
    }
    if (list.length >= MAX) return { bank: { items: list }, id: "", dup: false, full: true };
    var ids = Object.create(null);
    list.forEach(function (y) { ids[y.id] = 1; });
    while (ids[x.id]) x.id = Core.uid();
    list.push(x);
    return { bank: { items: list }, id: x.id, dup: false };
  }

  function update(bank, id, changes) {
    var list = copyList(bank), at = -1;
    for (var i = 0; i < list.length; i++) if (list[i].id === id) at = i;
    if (at < 0) return { bank: { items: list }, dup: false, missing: true };
    var c = isObj(changes) ? changes : {};
    var next = Object.assign({}, list[at]);
    ["k", "d", "r", "t", "m"].forEach(function (f) { if (has(c, f)) next[f] = c[f]; });
    next.ts = Date.now();
    var x = Core.bankEntry(next);
    if (!x) return { bank: { items: list }, dup: false, bad: true };
    var kx = Core.bankKey(x);
    for (var j = 0; j < list.length; j++) {
      if (j !== at && Core.bankKey(list[j]) === kx) return { bank: { items: list }, dup: true };
    }
    list[at] = x;
    return { bank: { items: list }, dup: false };
  }

  function remove(bank, id) {
    var list = copyList(bank);
    for (var i = 0; i < list.length; i++) {
      if (list[i].id === id) {
        var e = list.splice(i, 1)[0];
        return { bank: { items: list }, entry: e, at: i };
      }
    }
    return { bank: { items: list }, entry: null, at: -1 };
  }

  function restore(bank, entry, at) {
    var list = copyList(bank);
    var x = Core.bankEntry(entry);
    if (!x) return { items: list };
    var n = typeof at === "number" && at >= 0 ? Math.min(Math.floor(at), list.length) : list.length;
    for (var i = 0; i < list.length; i++) if (list[i].id === x.id) x.id = Core.uid();
    list.splice(n, 0, x);
    // The entry takes its place back; should the same wording have been kept
    // again meanwhile, the one earlier in the list stays.
    return norm({ items: list });
  }

  // ---------------------------------------------------------------- search

  // Search text: no points or cantillation, one kind of geresh and of
  // gershayim, lower case, whitespace runs as one blank.
  function fold(t) {
    return String(t == null ? "" : t)
      .replace(/[\u0591-\u05BD\u05BF\u05C1\u05C2\u05C4\u05C5\u05C7]/g, "")
      .replace(/[\u05F3'`\u2018\u2019\u00B4]/g, "'")
      .replace(/[\u05F4"\u201C\u201D\u201E]/g, "\"")
      .toLowerCase()
      .replace(/\s+/g, " ")
      .trim();
  }

  function list(bank, q) {
    var o = isObj(q) ? q : {};
    var want = fold(o.q);
    var out = [];
    var all = items(bank);
    for (var i = 0; i < all.length; i++) {
      var e = all[i];
      if (!isObj(e)) continue;
      if (o.k && e.k !== o.k) continue;
      if (o.d && e.d !== o.d && e.d !== "") continue;
      if (o.r && e.k === "meth" && e.r !== o.r && e.r !== "") continue;
      if (want) {
        var fm = forms(e.t), mm = forms(e.m || "");
        var hay = fold([e.t, fm.m, fm.f, e.m || "", mm.m, mm.f].join(" \u0001 "));
        if (hay.indexOf(want) < 0) continue;
      }
      out.push({ e: e, i: i });
    }
    out.sort(function (a, b) { return (b.e.ts || 0) - (a.e.ts || 0) || b.i - a.i; });
    return out.map(function (x) { return x.e; });
  }

  // ----------------------------------------------------------- files

  function exportDoc(bank) {
    return { v: 1, kind: "bank", students: [], bank: norm({ items: items(bank) }) };
  }

  var NOT_JSON = "הקובץ אינו קובץ של המאגר או של גיבוי: אי אפשר לקרוא אותו.";
  var TOO_BIG = "הקובץ גדול מדי (יותר מ-20 מגה-בייט), ולכן לא נקרא.";
  var NO_BANK = "בקובץ הזה אין מאגר ניסוחים.";
  var EMPTY = "המאגר שבקובץ ריק: אין בו ניסוח שאפשר להוסיף.";

  // Whether the text takes more than FILE_MAX bytes in UTF-8 (as the file
  // on disk did).
  function tooBig(t) {
    if (t.length > FILE_MAX) return true;
    if (t.length * 3 <= FILE_MAX) return false;
    var n = 0;
    for (var i = 0; i < t.length; i++) {
      var c = t.charCodeAt(i);
      if (c < 0x80) n += 1;
      else if (c < 0x800) n += 2;
      else if (c >= 0xD800 && c < 0xDC00) { n += 4; i++; } // a surrogate pair
      else n += 3;
      if (n > FILE_MAX) return true;
    }
    return false;
  }

  function importText(bank, text) {
    var list = copyList(bank);
    var res = { bank: { items: list }, added: 0, present: 0, left: 0, error: null };
    try {
      if (typeof text !== "string") { res.error = NOT_JSON; return res; }
      if (tooBig(text)) { res.error = TOO_BIG; return res; }
      var d;
      try { d = JSON.parse(text); } catch (e) { res.error = NOT_JSON; return res; }
      if (!isObj(d)) { res.error = NOT_JSON; return res; }
      if (!has(d, "bank") || !isObj(d.bank) || !Array.isArray(d.bank.items)) { res.error = NO_BANK; return res; }
      var theirs = norm(d.bank).items;
      if (!theirs.length) { res.error = EMPTY; return res; }
      var keys = Object.create(null), ids = Object.create(null);
      list.forEach(function (e) { keys[Core.bankKey(e)] = 1; ids[e.id] = 1; });
      for (var i = 0; i < theirs.length; i++) {
        var e = theirs[i], k = Core.bankKey(e);
        if (keys[k]) { res.present++; continue; }
        if (list.length >= MAX) { res.left++; continue; }
        while (ids[e.id]) e.id = Core.uid();
        keys[k] = 1;
        ids[e.id] = 1;
        list.push(e);
        res.added++;
      }
      return res;
    } catch (e) {
      return { bank: { items: copyList(bank) }, added: 0, present: 0, left: 0, error: NOT_JSON };
    }
  }

  // ---------------------------------------------------------------- merge

  function merge(local, stored, baseIds) {
    var base = isObj(baseIds) ? baseIds : {};
    var mine = items(local), out = mine.slice(), ids = Object.create(null);
    mine.forEach(function (e) { if (isObj(e)) ids[e.id] = 1; });
    items(stored).forEach(function (e) {
      if (!isObj(e) || typeof e.id !== "string" || has(ids, e.id)) return;
      if (has(base, e.id) && base[e.id]) return; // deleted here
      out.push(e);
    });
    return norm({ items: out });
  }

  Core.bank = {
    KINDS: Core.BANK_KINDS.slice(),
    MAX: MAX,
    LEN: Core.BANK_LEN,
    norm: norm,
    key: key,
    template: template,
    forms: forms,
    fromForms: fromForms,
    add: add,
    update: update,
    remove: remove,
    restore: restore,
    list: list,
    fold: fold,
    exportDoc: exportDoc,
    importText: importText,
    merge: merge,
    lexicon: function () {
      var X = lexicon();
      return { size: X.size, m2f: Object.assign({}, X.m2f), f2m: Object.assign({}, X.f2m) };
    }
  };
  return Core;
})(typeof Core !== "undefined" ? Core : require("./core.js"));
if (typeof module !== "undefined" && module.exports) module.exports = Core;
