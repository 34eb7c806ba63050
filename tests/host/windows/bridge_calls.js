// Every bridge method called by name from script, as a page calls window.external, each answer
// or catchable error checked here. The host sets `work` (a fresh folder, with its separator)
// first, reads `problems` afterwards and pumps the posted messages in between.
var problems = [];
var progress = [];

function show(value) {
  return typeof value === "string" ? "\"" + value + "\"" : typeof value + " " + value;
}
function check(label, actual, expected) {
  if (actual !== expected) {
    problems.push(label + ": " + show(actual) + ", expected " + show(expected));
  }
}
// The error of a wrong call, as catch sees it: e.message "<method>: <CODE>", e.number the HRESULT.
function checkThrows(label, action, message, number) {
  try {
    var value = action();
    problems.push(label + ": no error, " + show(value));
  } catch (e) {
    if (message !== null) {
      check(label + " e.message", e.message, message);
    }
    if (number !== undefined) {
      check(label + " e.number", e.number, number);
    }
  }
}
var DISP_E_BADPARAMCOUNT = -2147352562;
var DISP_E_PARAMNOTOPTIONAL = -2147352561;
var DISP_E_TYPEMISMATCH = -2147352571;
var E_INVALIDARG = -2147024809;

// The copy's progress, as the program calls the page's functions by name.
function progress_onstart(total, copied) {
  progress.push("start " + typeof total + " " + total + "," + copied);
}
function progress_onprogress(total, copied) {
  // A callback may call the bridge: the call nests inside the pending fs_copy.
  progress.push("progress " + total + "," + copied + " " + external.fs_file_exist(work + "a.txt"));
}
function progress_onend(total, copied) {
  progress.push("end " + total + "," + copied);
}
function progress_onerror() {
  progress.push("error " + arguments.length);
}

// Files.
check("fs_setRoot", external.fs_setRoot(work), work);
check("fs_create", external.fs_create("sub"), 1);
check("fs_create again", external.fs_create("sub"), 0);
check("fs_write", external.fs_write(work + "a.txt", "привет"), 12);
check("fs_read", external.fs_read("a.txt", ""), "привет");
check("fs_read_1251 of UTF-8 bytes", external.fs_read_1251("a.txt", ""), "РїСЂРёРІРµС‚");
check("fs_list", external.fs_list("", 0), "a.txt\nsub\n");
check("fs_list of folders, mode as text", external.fs_list("", "1"), "sub\n");
check("fs_copy", external.fs_copy(work + "a.txt", work + "b.txt"), 1);
check("fs_move", external.fs_move(work + "b.txt", work + "c.txt"), 1);
check("fs_log", external.fs_log("строка журнала"), undefined);
check("fs_arhive_read of no archive", external.fs_arhive_read(work + "no.zip", "x.txt"), "");
check("fs_arhive_write to no archive", external.fs_arhive_write(work + "no.zip", "x.txt", "y"), 0);
check("fs_exec of no program", external.fs_exec(work + "no such program.exe"), 0);
check("fs_del", external.fs_del(work + "c.txt"), 1);
check("fs_file_exist", external.fs_file_exist(work + "a.txt"), 1);
check("fs_file_exist of a deleted file", external.fs_file_exist(work + "c.txt"), 0);
check("fs_md5_file", external.fs_md5_file(work + "a.txt"), "608333adc72f545078ede3aad71bfe74");

// Windows, pickers and the command line (the host's window records what arrives).
check("dialog_selectFolder", external.dialog_selectFolder(), "C:\\Папка\\");
check("dialog_selectFile", external.dialog_selectFile("Текст|*.txt"), "C:\\Папка\\a.txt");
check("dialog_open", external.dialog_open("page.htm", 1, 2, 3, 4, true, false, "true"), 1);
check("dialog_close", external.dialog_close(), undefined);
check("app_terminate", external.app_terminate(), undefined);
check("app_set_caption", external.app_set_caption("Заголовок"), undefined);
check("system_getCmdLine", external.system_getCmdLine(), "");

// Network, on a port where nothing listens.
check("net_check_url", external.net_check_url("http://127.0.0.1:9/"), "");
check("net_send_post", external.net_send_post("http://127.0.0.1:9/", "a=1"), "");

// Order numbers: built, decoded, and the method's own error.
var number = external.get_orderNumber(12, 3, 4, "АБ");
check("get_orderNumber gives digits", /^-?\d+$/.test(number), true);
var numberExt = external.get_orderNumber_ext("31.01.2024", 12, 3, 4, "АБ");
check("get_orderNumber_ext gives digits", /^-?\d+$/.test(numberExt), true);
check("get_decodeOrderNumber gives text", external.get_decodeOrderNumber(number).length > 0, true);
checkThrows("get_orderNumber with one letter", function () {
  return external.get_orderNumber(12, 3, 4, "А");
}, "get_orderNumber: E_INVALIDARG", E_INVALIDARG);
checkThrows("get_orderNumber_ext with a short date", function () {
  return external.get_orderNumber_ext("31.01", 12, 3, 4, "АБ");
}, "get_orderNumber_ext: E_INVALIDARG", E_INVALIDARG);

// Wrong calls: the count, the types, the name.
checkThrows("too few", function () { return external.fs_list(""); },
            "fs_list: DISP_E_PARAMNOTOPTIONAL", DISP_E_PARAMNOTOPTIONAL);
checkThrows("too many", function () { return external.FS_LIST("", 0, 1); },
            "fs_list: DISP_E_BADPARAMCOUNT", DISP_E_BADPARAMCOUNT);
checkThrows("text that is no integer", function () { return external.fs_list("", "abc"); },
            "fs_list: DISP_E_TYPEMISMATCH", DISP_E_TYPEMISMATCH);
checkThrows("null", function () { return external.fs_create(null); },
            "fs_create: DISP_E_TYPEMISMATCH", DISP_E_TYPEMISMATCH);
checkThrows("a comma is no decimal point", function () { return external.fs_list("", "1,5"); },
            "fs_list: DISP_E_TYPEMISMATCH", DISP_E_TYPEMISMATCH);
checkThrows("beyond 32 bits", function () { return external.fs_list("", 2147483648); },
            "fs_list: DISP_E_TYPEMISMATCH", DISP_E_TYPEMISMATCH);
// The engine's own error for a name the object does not know: its message is the engine's, in
// the system's language, so only its number is checked.
checkThrows("an unknown name", function () { return external.fs_archive_read("a", "b"); },
            null, -2146827850);
// Objects and functions go over as their string value, as on Linux.
check("an object as a path", external.fs_setRoot({ toString: function () { return "C:\\obj\\"; } }),
      "C:\\obj\\");
check("an array as a path", external.fs_setRoot(["C:\\a", "b"]), "C:\\a,b");
function aFunction() { return 1; }
check("a function as text", external.fs_setRoot(aFunction), String(aFunction));
check("a number object as an integer", external.fs_list(work, new Number(1)), "sub\n");
external.fs_setRoot(work);
check("undefined as an integer", external.fs_list("", undefined), "a.txt\nsub\n");

// A thousand and one arguments and more: refused, and the object serves on.
var many = [];
for (var i = 0; i < 1025; i++) {
  many.push("''");
}
checkThrows("1,025 arguments", function () {
  return eval("external.fs_setRoot(" + many.join(",") + ")");
}, "fs_setRoot: DISP_E_BADPARAMCOUNT", DISP_E_BADPARAMCOUNT);
check("a call after 1,025 arguments", external.fs_setRoot(work), work);

// Every method is there: typeof of an automation method is "unknown", never "undefined".
var names = ["fs_setRoot", "fs_list", "fs_create", "fs_read_1251", "fs_read", "fs_write",
             "fs_copy", "fs_move", "fs_log", "fs_arhive_read", "fs_arhive_write", "fs_exec",
             "fs_del", "fs_file_exist", "dialog_selectFolder", "dialog_selectFile", "dialog_open",
             "dialog_close", "net_check_url", "net_send_post", "app_terminate", "app_set_caption",
             "system_getCmdLine", "get_orderNumber", "get_orderNumber_ext",
             "get_decodeOrderNumber", "fs_md5_file"];
for (var n = 0; n < names.length; n++) {
  check("typeof external." + names[n], typeof external[names[n]] !== "undefined", true);
}
check("typeof of an unknown name", typeof external.fs_archive_read, "undefined");

// A copy whose source is missing: its start comes inside the call, its error after it.
check("fs_copy of a missing file", external.fs_copy(work + "missing.txt", work + "d.txt"), 0);

// The host calls this one by name, and it calls the bridge in turn.
var nested = "";
function callBridge(path) {
  nested = external.fs_setRoot(path);
  return nested.length;
}
function throwing() {
  throw new Error("thrown in the page");
}
