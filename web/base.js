var TOKEN = "__TOKEN__";
var Base = {
  api: function (path, body) {
    return fetch(path, { method: "POST", headers: { "X-Token": TOKEN, "Content-Type": "application/json" },
      body: body === undefined ? "{}" : JSON.stringify(body) }).then(function (r) { return r.json(); });
  }
};
setInterval(function () { fetch("/alive").catch(function () {}); }, 5000);
