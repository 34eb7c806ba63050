// Copies what a folder of pages holds in script and style into one scratch folder, so that the
// checks see inline <script> and <style> blocks as files too:
//   node extract-inline.js PAGES OUT
// OUT gets every .js and .css of PAGES (sub-folders too, same relative names) and, for each
// .htm/.html, PAGE.inline-N.js and PAGE.inline-N.css with the blocks' text on their original
// lines (the lines before a block are kept empty), so a finding's line number is the page's.
"use strict";
var fs = require("fs");
var path = require("path");

var pages = process.argv[2];
var out = process.argv[3];

function Walk(folder, found) {
  fs.readdirSync(folder, { withFileTypes: true }).forEach(function (entry) {
    var full = path.join(folder, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== "node_modules") Walk(full, found);
    } else {
      found.push(full);
    }
  });
  return found;
}

function Write(relative, text) {
  var target = path.join(out, relative);
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.writeFileSync(target, text);
}

// The text of each block, padded with the newlines before it so that line numbers match.
function Blocks(html, tag, keep) {
  var pattern = new RegExp("<" + tag + "\\b([^>]*)>([\\s\\S]*?)</" + tag + "\\s*>", "gi");
  var blocks = [];
  var match;
  while ((match = pattern.exec(html)) !== null) {
    if (!keep(match[1])) continue;
    var start = match.index + match[0].indexOf(">") + 1;
    var before = html.slice(0, start).split("\n").length - 1;
    blocks.push(new Array(before + 1).join("\n") + match[2]);
  }
  return blocks;
}

// A script with src, or of a type that is not script (templates, JSON), has no code here.
function IsInlineScript(attributes) {
  if (/\bsrc\s*=/i.test(attributes)) return false;
  var type = /\btype\s*=\s*["']?([^"'\s>]+)/i.exec(attributes);
  return !type || /^(text|application)\/(javascript|ecmascript|jscript)$/i.test(type[1]);
}

Walk(pages, []).forEach(function (file) {
  var relative = path.relative(pages, file);
  if (/\.(js|css)$/i.test(file)) {
    Write(relative, fs.readFileSync(file));
  } else if (/\.html?$/i.test(file)) {
    var html = fs.readFileSync(file, "utf8");
    Blocks(html, "script", IsInlineScript).forEach(function (text, n) {
      Write(relative + ".inline-" + (n + 1) + ".js", text);
    });
    Blocks(html, "style", function () { return true; }).forEach(function (text, n) {
      Write(relative + ".inline-" + (n + 1) + ".css", text);
    });
  }
});
