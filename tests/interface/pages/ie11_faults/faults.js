// Script that runs in WebKitGTK but not in IE11: each line below the comment is one fault.
"use strict";

var hasBridge = typeof window.external.fs_list === "function";
var isLog = String(location.pathname).endsWith(".log");
fetch("data.json");
var card = document.body.closest(".card");
document.body.classList.toggle("ready", hasBridge);
window.crypto.getRandomValues(new Uint8Array(16));
document.addEventListener("keydown", function (event) {
  if (event.key === "Escape") window.external.dialog_close();
});
