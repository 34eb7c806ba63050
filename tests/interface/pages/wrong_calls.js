// Calls a page author may get wrong; each line marked "expect" must be rejected by the type
// check against interface/kestrane.d.ts, with that error, and nothing else may be.
"use strict";

var bridge = window.external;
bridge.fs_list(1, "x"); // expect TS2345
bridge.fs_read("a.txt"); // expect TS2554
bridge.fs_archive_read("a.zip", "b.txt"); // expect TS2551
var size = bridge.fs_write("/tmp/a.txt", "text").length; // expect TS2339
bridge.dialog_open("form.htm", 0, 0, 400, 300, 1, false, false); // expect TS2345
window.progress_onprogress = function (total, copied) { return total + copied; };
bridge.fs_list("", 1).split("\n");
