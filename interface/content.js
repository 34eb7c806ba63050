// Сценарий страницы по умолчанию. Каждый вызов window.external выполняется сразу и возвращает
// результат до следующей строки сценария (как обычная функция). Строки внутри программы хранятся
// в windows-1251: символ вне этой кодировки доходит до программы как «?».

"use strict";

// Объект программы, или null, если страница открыта не в Центре управления (например, в браузере).
function Bridge() {
  var external = window.external;
  return external && typeof external.fs_list === "function" ? external : null;
}

var app = {
  dir: "",        // папка программы, с разделителем в конце
  sep: "/",       // разделитель путей этой системы: тот, которым кончается папка программы
  root: "",       // текущий корень файловых методов
  copying: false,
  replaceTarget: null  // файл, который пользователь согласился заменить
};

// ---- Мелочи для разметки ----

function $(id) {
  return document.getElementById(id);
}

function Make(tag, className, text) {
  var element = document.createElement(tag);
  if (className) element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

// fs_list отдаёт имена строками, каждая кончается "\n".
function Lines(text) {
  return text ? text.split("\n").filter(function (line) { return line !== ""; }) : [];
}

function WithSeparator(folder) {
  return folder === "" || folder.endsWith(app.sep) ? folder : folder + app.sep;
}

// Родительская папка ("/a/b/" -> "/a/"); у корня файловой системы её нет.
function ParentFolder(folder) {
  var trimmed = folder.endsWith(app.sep) ? folder.slice(0, -1) : folder;
  var cut = trimmed.lastIndexOf(app.sep);
  return cut < 0 ? "" : trimmed.slice(0, cut + 1);
}

// Счётчики копирования приходят как 32-битные числа со знаком: файл от 2 ГиБ показал бы
// отрицательное число, поэтому берём их без знака (файлы от 4 ГиБ всё равно переполняют счётчик).
function Unsigned(value) {
  return Number(value) >>> 0;
}

function Bytes(value) {
  var units = ["байт", "КиБ", "МиБ", "ГиБ"];
  var unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  return (unit ? value.toFixed(1).replace(".", ",") : String(value)) + " " + units[unit];
}

// Метод программы бросает исключение только при неверном вызове (не то число аргументов, значение
// не того типа) или если метода ещё нет; его name — код ошибки, например DISP_E_TYPEMISMATCH.
// Такая ошибка выводится в своём месте страницы и не мешает остальным.
function Guarded(placeId, action) {
  var section = $(placeId);
  var shown = section.querySelector(".error");
  try {
    action();
    if (shown) section.removeChild(shown);
  } catch (error) {
    if (!shown) shown = section.appendChild(Make("p", "error"));
    shown.textContent = "Ошибка: " + (error && error.message ? error.message : String(error));
  }
}

// ---- Программа: папки и командная строка ----

function ShowProgram(bridge) {
  // fs_setRoot("") делает корнем папку программы и возвращает её: так страница узнаёт,
  // где лежит программа. При запуске корень и так равен папке программы.
  app.dir = bridge.fs_setRoot("");
  app.sep = app.dir.endsWith("\\") ? "\\" : "/";
  app.root = app.dir;
  $("app-dir").textContent = app.dir;
  $("root-dir").textContent = app.root;
}

function ShowCommandLine(bridge) {
  var line = $("cmd-line");
  line.textContent = "";
  // Каждый аргумент — строка с "\n" в конце; аргумент из одних пробелов даёт пустую строку.
  var text = bridge.system_getCmdLine();
  var args = text === "" ? [] : text.replace(/\n$/, "").split("\n");
  if (args.length === 0) {
    line.appendChild(Make("span", "muted", "без аргументов"));
  }
  args.forEach(function (arg) {
    line.appendChild(Make("code", "arg", arg === "" ? "«»" : arg));
  });
}

// ---- Содержимое корня ----

function SetRoot(bridge, folder) {
  app.root = bridge.fs_setRoot(folder);
  ShowListing(bridge);
}

function ShowListing(bridge) {
  $("root-dir").textContent = app.root;
  $("go-up").disabled = ParentFolder(app.root) === "";

  // Режим 1 — только папки, режим 0 — всё; имена на точку не попадают ни в один из них.
  var folders = Lines(bridge.fs_list("", 1));
  var isFolder = Object.create(null);
  folders.forEach(function (name) { isFolder[name] = true; });
  var files = Lines(bridge.fs_list("", 0)).filter(function (name) { return !isFolder[name]; });

  var list = $("entries");
  list.textContent = "";
  folders.forEach(function (name) {
    var item = Make("li", "entry folder");
    item.appendChild(Make("span", "icon"));
    item.appendChild(Make("span", "name", name));
    item.title = "Открыть папку " + name;
    item.addEventListener("click", function () {
      Guarded("listing", function () {
        bridge.fs_log("Открыта папка " + app.root + name);
        SetRoot(bridge, WithSeparator(app.root + name));
      });
      Guarded("log", function () { ShowLog(bridge); });
    });
    list.appendChild(item);
  });
  files.forEach(function (name) {
    var item = Make("li", "entry file");
    item.appendChild(Make("span", "icon"));
    item.appendChild(Make("span", "name", name));
    item.title = "Копировать файл " + name;
    item.addEventListener("click", function () { ChooseSource(name, item); });
    list.appendChild(item);
  });
  if (folders.length + files.length === 0) {
    list.appendChild(Make("li", "entry empty", "Папка пуста или недоступна"));
  }
  $("listing-count").textContent =
      "папок: " + folders.length + ", файлов: " + files.length;
}

// ---- Копирование с полосой хода ----

function ChooseSource(name, item) {
  Array.prototype.forEach.call(document.querySelectorAll(".entry.chosen"), function (other) {
    other.classList.remove("chosen");
  });
  item.classList.add("chosen");
  $("copy-source").value = app.root + name;
  var dot = name.lastIndexOf(".");
  var copyName = dot > 0 ? name.slice(0, dot) + " (копия)" + name.slice(dot) : name + " (копия)";
  $("copy-target").value = app.root + copyName;
  $("copy-status").textContent = "Готово к копированию.";
  ResetCopyButton();
}

function ResetCopyButton() {
  app.replaceTarget = null;
  $("copy-start").textContent = "Копировать";
}

function CopyEvent(text) {
  var events = $("copy-events");
  // Длинный файл даёт сотни вызовов хода: в списке остаются только последние.
  if (events.children.length >= 6) events.removeChild(events.firstChild);
  events.appendChild(Make("li", "", text));
}

function SetBar(percent, state) {
  var bar = $("copy-bar");
  bar.style.width = percent + "%";
  bar.className = "bar" + (state ? " " + state : "");
  bar.parentNode.setAttribute("aria-valuenow", String(Math.round(percent)));
}

// Четыре глобальные функции, которые программа вызывает при копировании. progress_onstart и
// progress_onprogress приходят, пока вызов fs_copy ещё не вернулся; progress_onend или
// progress_onerror — после его возврата.
function progress_onstart(total, copied) {
  SetBar(0, "running");
  CopyEvent("progress_onstart(" + total + ", " + copied + ")");
}

function progress_onprogress(total, copied) {
  total = Unsigned(total);
  copied = Unsigned(copied);
  SetBar(total === 0 ? 100 : (copied / total) * 100, "running");
  CopyEvent("progress_onprogress: " + Bytes(copied) + " из " + Bytes(total));
}

function progress_onend(total, copied) {
  SetBar(100, "done");
  CopyEvent("progress_onend(" + total + ", " + copied + ")");
}

function progress_onerror() {
  SetBar(100, "failed");
  CopyEvent("progress_onerror()");
}

function Copy(bridge) {
  var source = $("copy-source").value;
  var target = $("copy-target").value;
  if (source === "" || target === "") {
    $("copy-status").textContent = "Укажите, откуда и куда копировать.";
    return;
  }
  if (app.copying) return;  // ход копирования может вызвать страницу, пока fs_copy не вернулся
  // fs_copy молча заменяет существующий файл: сначала спросим (вторым нажатием кнопки).
  if (bridge.fs_file_exist(target) === 1 && app.replaceTarget !== target) {
    app.replaceTarget = target;
    $("copy-start").textContent = "Заменить";
    $("copy-status").textContent = "Такой файл уже есть. Заменить его?";
    return;
  }
  ResetCopyButton();
  app.copying = true;
  $("copy-events").textContent = "";
  $("copy-start").disabled = true;
  try {
    // Пути уходят в программу как есть: относительный путь отсчитывается не от корня, а от
    // текущей папки процесса, поэтому здесь всегда полные пути.
    var copied = bridge.fs_copy(source, target);
    $("copy-status").textContent = copied === 1 ? "Скопировано." : "Не удалось скопировать.";
    bridge.fs_log((copied === 1 ? "Скопирован файл " : "Не скопирован файл ") + source +
                  " -> " + target);
  } finally {
    app.copying = false;
    $("copy-start").disabled = false;
  }
  ShowListing(bridge);
  ShowLog(bridge);
}

// ---- Журнал работы ----

// Журнал этого запуска — самый новый файл в папке Log: имя файла — время запуска
// (ГГГГММДДччммсс.log), поэтому по имени они идут по порядку.
function ShowLog(bridge) {
  var folder = app.dir + "Log" + app.sep;
  var names = Lines(bridge.fs_list(folder, 0)).filter(function (name) {
    return /^\d{14}\.log$/.test(name);
  }).sort();
  var lines = $("log-lines");
  lines.textContent = "";
  if (names.length === 0) {
    $("log-file").textContent = "";
    lines.appendChild(Make("tr", "muted")).appendChild(Make("td", "", "Журнал пока пуст."));
    return;
  }
  var name = names[names.length - 1];
  $("log-file").textContent = "Log" + app.sep + name;
  // Журнал записан в windows-1251, строки кончаются CR LF, время и текст разделены табуляцией.
  var entries = bridge.fs_read_1251(name, folder).split("\r\n").filter(function (line) {
    return line !== "";
  });
  entries.slice(-8).forEach(function (entry) {
    var tab = entry.indexOf("\t");
    var row = Make("tr");
    row.appendChild(Make("td", "time", tab < 0 ? "" : entry.slice(0, tab)));
    row.appendChild(Make("td", "", tab < 0 ? entry : entry.slice(tab + 1)));
    lines.appendChild(row);
  });
}

// ---- Запуск ----

function Start() {
  var bridge = Bridge();
  var state = $("bridge-state");
  if (!bridge) {
    state.textContent = "window.external нет";
    state.classList.add("off");
    $("no-bridge").hidden = false;
    document.body.classList.add("without-bridge");
    $("entries").appendChild(Make("li", "entry empty", "Список появится, когда страницу покажет программа."));
    Array.prototype.forEach.call(document.querySelectorAll("button, input"), function (control) {
      control.disabled = true;
    });
    return;
  }
  state.textContent = "window.external подключён";
  state.classList.add("on");

  Guarded("program", function () { ShowProgram(bridge); });
  Guarded("cmd-line", function () { ShowCommandLine(bridge); });
  Guarded("listing", function () { ShowListing(bridge); });
  Guarded("log", function () {
    bridge.fs_log("Страница открыта");
    ShowLog(bridge);
  });

  $("go-up").addEventListener("click", function () {
    Guarded("listing", function () { SetRoot(bridge, ParentFolder(app.root)); });
  });
  $("go-home").addEventListener("click", function () {
    Guarded("listing", function () { SetRoot(bridge, ""); });
  });
  $("refresh").addEventListener("click", function () {
    Guarded("listing", function () { ShowListing(bridge); });
    Guarded("log", function () { ShowLog(bridge); });
  });
  $("copy-target").addEventListener("input", ResetCopyButton);
  $("copy-source").addEventListener("input", ResetCopyButton);
  $("copy-form").addEventListener("submit", function (event) {
    event.preventDefault();
    Guarded("copy", function () { Copy(bridge); });
  });
  $("log-form").addEventListener("submit", function (event) {
    event.preventDefault();
    Guarded("log", function () {
      var text = $("log-text");
      bridge.fs_log(text.value);
      text.value = "";
      ShowLog(bridge);
    });
  });
}

window.addEventListener("load", Start);
