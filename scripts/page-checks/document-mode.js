// Checks that every page of a folder asks the WebBrowser control for its newest document mode:
//   node document-mode.js PAGES
// Without <meta http-equiv="X-UA-Compatible" content="IE=edge"> the control shows a page in
// IE7's mode unless the program's registry setting says otherwise, and a vendor's copy of a page
// must not depend on that. IE takes the tag only in <head> before every element other than
// <title> and other <meta> tags. Prints one line per page that breaks this; exit 1 if any.
"use strict";
var fs = require("fs");
var path = require("path");

var failures = 0;

function Walk(folder) {
  fs.readdirSync(folder, { withFileTypes: true }).forEach(function (entry) {
    var full = path.join(folder, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== "node_modules") Walk(full);
    } else if (/\.html?$/i.test(entry.name)) {
      Check(full);
    }
  });
}

function LineOf(text, index) {
  return text.slice(0, index).split("\n").length;
}

function Check(file) {
  // Comments may hold tags of examples: they do not count.
  var html = fs.readFileSync(file, "utf8").replace(/<!--[\s\S]*?-->/g, function (comment) {
    return comment.replace(/[^\n]/g, " ");
  });
  var tag = /<meta\s[^>]*http-equiv\s*=\s*["']?X-UA-Compatible["']?[^>]*>/i.exec(html);
  if (!tag) {
    console.log(file + ":1: no <meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">: " +
                "the WebBrowser control may show the page in an old document mode");
    failures++;
    return;
  }
  if (!/content\s*=\s*["']?IE=edge["'\s>]/i.test(tag[0])) {
    console.log(file + ":" + LineOf(html, tag.index) + ": X-UA-Compatible must be content=\"IE=edge\"");
    failures++;
  }
  var earlier = /<(?!\/|!|html\b|head\b|meta\b|title\b)([a-z][a-z0-9]*)/i.exec(html.slice(0, tag.index));
  if (earlier) {
    console.log(file + ":" + LineOf(html, earlier.index) + ": <" + earlier[1] + "> comes before " +
                "X-UA-Compatible, so the WebBrowser control ignores the tag: put it first in <head>");
    failures++;
  }
}

Walk(process.argv[2]);
process.exit(failures ? 1 : 0);
