/// <reference path="kestrane.d.ts" />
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

/** @returns {any} Элемент страницы; тип не проверяется: у полей, кнопок и списков он разный. */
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

/** @param {KestraneBridge} bridge */
function ShowProgram(bridge) {
  // fs_setRoot("") делает корнем папку программы и возвращает её: так страница узнаёт,
  // где лежит программа. При запуске корень и так равен папке программы.
  app.dir = bridge.fs_setRoot("");
  app.sep = app.dir.endsWith("\\") ? "\\" : "/";
  app.root = app.dir;
  $("app-dir").textContent = app.dir;
  $("root-dir").textContent = app.root;
}

/** @param {KestraneBridge} bridge */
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

/** @param {KestraneBridge} bridge */
function SetRoot(bridge, folder) {
  app.root = bridge.fs_setRoot(folder);
  ShowListing(bridge);
}

/** @param {KestraneBridge} bridge */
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

/** @param {KestraneBridge} bridge */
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
/** @param {KestraneBridge} bridge */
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

// ---- Общее для вкладок ----

// Строка состояния под кнопками: текст и его вид (good — удалось, bad — не удалось).
function Status(id, text, kind) {
  var place = $(id);
  place.textContent = text;
  place.className = "status " + (kind || "muted");
}

function Quoted(text) {
  return '"' + text + '"';
}

// Создаёт папку по полному пути. fs_create отсчитывает имя от корня, поэтому корень на время
// становится родительской папкой, а потом возвращается прежним.
/** @param {KestraneBridge} bridge */
function CreateFolderAt(bridge, path) {
  var folder = WithSeparator(path);
  if (bridge.fs_file_exist(folder) === 1) return true;
  var parent = ParentFolder(folder);
  var name = folder.slice(parent.length, -1);
  if (parent === "" || name === "") return false;
  var previous = app.root;
  bridge.fs_setRoot(parent);
  var created = bridge.fs_create(name);
  bridge.fs_setRoot(previous);
  return created === 1;
}

// Поле выбора файла: типы — описание и шаблоны через «|», в конце «||»; пустая строка — отказ.
/** @param {KestraneBridge} bridge */
function PickFile(bridge, inputId, filter) {
  var file = bridge.dialog_selectFile(filter);
  if (file) $(inputId).value = file;
  return file;
}

// ---- Загрузки: задания для downloader и его отчёты ----

var downloads = {
  timer: 0,          // опрос отчётов, пока загрузка идёт
  quietTicks: 0,     // сколько опросов подряд ничего не менялось
  lastSeen: "",      // что показал прошлый опрос
  names: Object.create(null),  // название задания по имени его файла (файл задания потом удаляется)
  shown: Object.create(null),  // последний целый отчёт каждого задания
  expected: ""       // имя файла, который принесёт последнее задание
};

function TaskFolder() {
  return WithSeparator($("task-folder").value.trim());
}

// Задание читается не разбором XML, а поиском меток: значение стоит в CDATA сразу после
// открывающего тега, а всё до последней «[» в значении отбрасывается. Поэтому «[» и «]]>» в
// значениях недопустимы, а объявление xml должно стоять в самом начале ровно в таком виде.
function TaskText(guid, url, folder, name) {
  return '<?xml version="1.0" encoding="UTF-8"?>\n' +
         '<TASK guid="' + guid + '">\n' +
         '  <TO><![CDATA[' + folder + ']]></TO>\n' +
         '  <FROM><![CDATA[' + url + ']]></FROM>\n' +
         '  <NAME><![CDATA[' + name + ']]></NAME>\n' +
         '</TASK>\n';
}

function NewGuid() {
  var bytes = new Uint8Array(16);
  window.crypto.getRandomValues(bytes);
  var hex = Array.prototype.map.call(bytes, function (b) {
    return (b + 256).toString(16).slice(1);
  }).join("");
  return [hex.slice(0, 8), hex.slice(8, 12), hex.slice(12, 16), hex.slice(16, 20),
          hex.slice(20)].join("-");
}

function TwoDigits(n) {
  return (n < 10 ? "0" : "") + n;
}

// Файлы заданий берутся по порядку имён: имя со временем ставит новое задание в конец очереди.
/** @param {KestraneBridge} bridge */
function NewTaskFileName(bridge, folder) {
  var now = new Date();
  var stamp = now.getFullYear() + TwoDigits(now.getMonth() + 1) + TwoDigits(now.getDate()) +
              TwoDigits(now.getHours()) + TwoDigits(now.getMinutes()) + TwoDigits(now.getSeconds());
  for (var n = 1; ; n++) {
    var name = "task-" + stamp + "-" + n + ".xml";
    if (bridge.fs_file_exist(folder + name) === 0 &&
        bridge.fs_file_exist(folder + name + ".rep") === 0) {
      return name;
    }
  }
}

/** @param {KestraneBridge} bridge */
function AddTask(bridge) {
  var url = $("task-url").value.trim();
  var target = WithSeparator($("task-target").value.trim());
  var name = $("task-name").value.trim() || url.slice(url.lastIndexOf("/") + 1);
  var folder = TaskFolder();
  if (!/^https?:\/\/[^/]+\/.*[^/]$/i.test(url)) {
    Status("task-status", "Нужен полный адрес файла: http:// или https://, сервер и имя файла.", "bad");
    return;
  }
  if (target === "" || folder === "") {
    Status("task-status", "Укажите папку сохранения и папку заданий.", "bad");
    return;
  }
  if (/\[|\]\]>/.test(url + target + name)) {
    Status("task-status", "Символы «[» и «]]>» в задании недопустимы.", "bad");
    return;
  }
  if (!CreateFolderAt(bridge, folder)) {
    Status("task-status", "Не удалось создать папку заданий " + folder, "bad");
    return;
  }
  var file = NewTaskFileName(bridge, folder);
  if (bridge.fs_write(folder + file, TaskText(NewGuid(), url, target, name)) === 0) {
    Status("task-status", "Не удалось записать задание " + folder + file, "bad");
    return;
  }
  downloads.names[file] = name;
  downloads.expected = url.slice(url.lastIndexOf("/") + 1);
  bridge.fs_log("Задание на загрузку " + url + " -> " + target);
  Status("task-status", "Задание " + file + " записано. Запустите загрузку.", "good");
  ShowTasks(bridge);
}

/** @param {KestraneBridge} bridge */
function StartDownloader(bridge) {
  var folder = TaskFolder();
  // Путь в кавычках: в папке программы могут быть пробелы. Папка заданий — аргумент updates_dir=.
  var line = Quoted(app.dir + "downloader") + " " + Quoted("updates_dir=" + folder);
  if (bridge.fs_exec(line) === 0) {
    Status("task-status", "Программа downloader не запустилась.", "bad");
    return;
  }
  bridge.fs_log("Запущена загрузка из " + folder);
  Status("task-status", "Загрузка запущена: отчёты обновляются дважды в секунду.", "good");
  downloads.quietTicks = 0;
  if (!downloads.timer) {
    downloads.timer = setInterval(function () {
      Guarded("download-reports", function () { PollTasks(bridge); });
    }, 500);
  }
}

// Отчёт задания: состояние LOADING, DONE или ERROR, загружено и всего в КиБ, текст ошибки.
// Программа переписывает отчёт целиком, и в этот миг он может оказаться пустым или неполным:
// тогда остаётся прошлый.
function ParseReport(text) {
  var status = /<STATUS cname="(\w+)"><!\[CDATA\[([\s\S]*?)\]\]><\/STATUS>/.exec(text);
  var loaded = /<BYTES_LOADED>(-?\d+)<\/BYTES_LOADED>/.exec(text);
  var total = /<BYTES_TOTAL>(-?\d+)<\/BYTES_TOTAL>/.exec(text);
  if (!status || !loaded || !total || !/<\/REPORT>/.test(text)) return null;
  return { status: status[1], error: status[2], loaded: Number(loaded[1]), total: Number(total[1]) };
}

// Задания папки: ждущие (есть файл .xml), идущие и законченные (есть отчёт .xml.rep).
/** @param {KestraneBridge} bridge */
function ReadTasks(bridge) {
  var folder = TaskFolder();
  var names = Lines(bridge.fs_list(folder, 0));
  var tasks = Object.create(null);
  var order = [];
  function Task(file) {
    if (!tasks[file]) {
      tasks[file] = { file: file, waiting: false, report: null };
      order.push(file);
    }
    return tasks[file];
  }
  names.forEach(function (name) {
    if (/\.xml$/i.test(name)) {
      var task = Task(name);
      task.waiting = true;
      if (!downloads.names[name]) {
        var cut = /<NAME><!\[CDATA\[([^\]]*)\]\]>/.exec(bridge.fs_read(name, folder));
        if (cut) downloads.names[name] = cut[1];
      }
    } else if (/\.xml\.rep$/i.test(name)) {
      var file = name.slice(0, -4);
      var report = ParseReport(bridge.fs_read(name, folder));
      Task(file).report = report || downloads.shown[file] || null;
      if (report) downloads.shown[file] = report;
    }
  });
  order.sort();
  return order.map(function (file) { return tasks[file]; });
}

var kStatusText = { LOADING: "загружается", DONE: "готово", ERROR: "ошибка" };

/** @param {KestraneBridge} bridge */
function ShowTasks(bridge) {
  var tasks = ReadTasks(bridge);
  var rows = $("task-rows");
  rows.textContent = "";
  tasks.forEach(function (task) {
    var row = Make("tr");
    var report = task.report;
    // Отчёт прошлого запуска с тем же именем, пока задание ждёт, ещё не о нём.
    var status = report && !(task.waiting && report.status !== "LOADING" && report.status !== "ERROR")
        ? report.status : "WAITING";
    row.dataset.file = task.file;
    row.dataset.status = status;
    var title = row.appendChild(Make("td", "task-name"));
    title.appendChild(Make("div", "", downloads.names[task.file] || task.file));
    title.appendChild(Make("code", "muted", task.file));
    var state = row.appendChild(Make("td", "state " + status.toLowerCase(),
                                     kStatusText[status] || "ждёт"));
    if (status === "ERROR" && report.error) state.appendChild(Make("div", "error-text", report.error));
    var amount = row.appendChild(Make("td", "amount"));
    if (report && status !== "WAITING") {
      amount.appendChild(Make("span", "", report.loaded + " из " + report.total + " КиБ"));
      var bar = amount.appendChild(Make("div", "progress small")).appendChild(Make("div", "bar"));
      bar.style.width = (report.total > 0 ? Math.min(100, report.loaded / report.total * 100)
                                          : (status === "DONE" ? 100 : 0)) + "%";
      if (status === "DONE") bar.className = "bar done";
      if (status === "ERROR") bar.className = "bar failed";
    }
    rows.appendChild(row);
  });
  if (tasks.length === 0) {
    var none = rows.appendChild(Make("tr", "muted")).appendChild(Make("td", "", "Заданий нет."));
    none.colSpan = 3;
  }
  ShowTargetFiles(bridge);
  return tasks;
}

/** @param {KestraneBridge} bridge */
function ShowTargetFiles(bridge) {
  var target = WithSeparator($("task-target").value.trim());
  var list = $("target-files");
  list.textContent = "";
  var folders = Object.create(null);
  Lines(bridge.fs_list(target, 1)).forEach(function (name) { folders[name] = true; });
  var files = Lines(bridge.fs_list(target, 0)).filter(function (name) { return !folders[name]; });
  files.forEach(function (name) {
    var item = list.appendChild(Make("li", "entry file" + (name === downloads.expected ? " fresh" : "")));
    item.appendChild(Make("span", "icon"));
    item.appendChild(Make("span", "name", name));
  });
  if (files.length === 0) list.appendChild(Make("li", "entry empty", "Файлов нет"));
}

// Опрос, пока downloader работает: он кончает, когда ничего не загружается и не ждёт, или когда
// двадцать опросов подряд (10 с) ничего не менялось — первая ошибка останавливает загрузку.
/** @param {KestraneBridge} bridge */
function PollTasks(bridge) {
  var tasks = ShowTasks(bridge);
  var seen = JSON.stringify(tasks);
  downloads.quietTicks = seen === downloads.lastSeen ? downloads.quietTicks + 1 : 0;
  downloads.lastSeen = seen;
  var busy = tasks.some(function (task) {
    return task.waiting || (task.report && task.report.status === "LOADING");
  });
  if (!busy || downloads.quietTicks >= 20) {
    clearInterval(downloads.timer);
    downloads.timer = 0;
    Status("task-status", busy ? "Загрузка остановилась." : "Загрузка закончена.", busy ? "bad" : "good");
    Guarded("listing", function () { ShowListing(bridge); });
  }
}

/** @param {KestraneBridge} bridge */
function ClearFinished(bridge) {
  var folder = TaskFolder();
  ReadTasks(bridge).forEach(function (task) {
    if (!task.waiting && task.report && task.report.status === "DONE") {
      bridge.fs_del(folder + task.file + ".rep");
    }
  });
  ShowTasks(bridge);
}

// ---- Архив ----

/** @param {KestraneBridge} bridge */
function ReadArchiveEntry(bridge) {
  var archive = $("archive-path").value.trim();
  var entry = $("archive-entry").value.trim();
  // Пустой ответ — и пустая запись, и ошибка (нет архива, нет записи, не текст в UTF-8).
  var text = bridge.fs_arhive_read(archive, entry);
  $("archive-text").value = text;
  if (text === "") {
    Status("archive-status", "Запись пуста или не прочитана.", "bad");
  } else {
    Status("archive-status", "Прочитано символов: " + text.length + ".", "good");
  }
}

/** @param {KestraneBridge} bridge */
function WriteArchiveEntry(bridge) {
  var archive = $("archive-path").value.trim();
  var entry = $("archive-entry").value.trim();
  if (bridge.fs_arhive_write(archive, entry, $("archive-text").value) === 1) {
    bridge.fs_log("Записана запись " + entry + " в архив " + archive);
    Status("archive-status", "Запись сохранена в архиве.", "good");
  } else {
    Status("archive-status", "Не удалось записать в архив.", "bad");
  }
}

// ---- Сеть ----

/** @param {KestraneBridge} bridge */
function CheckUrl(bridge) {
  var reason = bridge.net_check_url($("check-address").value.trim());
  if (reason === "") {
    Status("check-result", "Нет ответа: адрес недоступен или ответ без текста состояния.", "bad");
  } else {
    Status("check-result", "Сервер ответил: " + reason, "good");
  }
}

/** @param {KestraneBridge} bridge */
function SendPost(bridge) {
  // Значения уходят как есть: «&» внутри значения пишут как %26. Имена кодирует программа.
  var answer = bridge.net_send_post($("post-address").value.trim(), $("post-fields").value);
  $("post-answer").textContent = answer;
  if (answer === "") {
    Status("post-status", "Пустой ответ: ошибка связи, ответ не 200 или пустое тело.", "bad");
  } else {
    Status("post-status", "Ответ получен.", "good");
  }
}

// ---- Контрольная сумма ----

/** @param {KestraneBridge} bridge */
function ComputeDigest(bridge) {
  var digest = bridge.fs_md5_file($("digest-path").value.trim());
  var failed = digest === "INIT_FALSE" || digest === "CALC_FALSE";
  $("digest-result").textContent = digest;
  Status("digest-status", failed ? "Не удалось посчитать: " + digest + "." : "MD5 файла посчитан.",
         failed ? "bad" : "good");
}

// ---- Номер заказа ----

function Integer(id) {
  return parseInt($(id).value, 10) | 0;
}

// Номер собирается из даты, трёх букв, двух частей подкода и порядкового номера. Буквы короче
// двух символов или дата без трёх частей — неверный вызов: метод бросает исключение E_INVALIDARG.
/** @param {KestraneBridge} bridge */
function BuildOrderNumber(bridge, dated) {
  var letters = $("order-letters").value;
  var number;
  try {
    number = dated
        ? bridge.get_orderNumber_ext($("order-date").value, Integer("order-serial"),
                                     Integer("order-high"), Integer("order-low"), letters)
        : bridge.get_orderNumber(Integer("order-serial"), Integer("order-high"),
                                 Integer("order-low"), letters);
  } catch (error) {
    $("order-number").textContent = "—";
    Status("order-status", "Нужны хотя бы две буквы и дата из трёх частей (" +
           (error && error.message ? error.message : String(error)) + ").", "bad");
    return;
  }
  $("order-number").textContent = number;
  $("decode-number").value = number;
  Status("order-status", dated ? "Номер на " + $("order-date").value + "." : "Номер на сегодня.", "good");
}

/** @param {KestraneBridge} bridge */
function DecodeOrderNumber(bridge) {
  $("decode-result").textContent = bridge.get_decodeOrderNumber($("decode-number").value.trim());
}

// ---- Окна ----

// Ответ модальной формы: form.htm пишет его в этот файл папки программы перед dialog_close.
var kFormAnswer = "form-answer.txt";

/** @param {KestraneBridge} bridge */
function OpenModalForm(bridge) {
  bridge.fs_del(app.dir + kFormAnswer);
  // x, y — от левого верхнего угла этого окна; ширина и высота — с рамкой. Модальное окно
  // держит вызов, пока его не закроют.
  var opened = bridge.dialog_open("form.htm", 80, 60, 440, 360, false, false, false);
  var result = $("modal-result");
  result.textContent = "";
  var answer = opened === 1 ? bridge.fs_read(kFormAnswer, app.dir) : "";
  if (answer === "") {
    result.className = "muted";
    result.textContent = opened === 1 ? "Форма закрыта без ответа." : "Окно не открылось.";
    return;
  }
  bridge.fs_del(app.dir + kFormAnswer);
  var order = JSON.parse(answer);
  result.className = "";
  result.appendChild(Make("div", "", "Заказчик: " + order.customer));
  result.appendChild(Make("div", "", "Количество: " + order.quantity));
  result.appendChild(Make("div", "", "Комментарий: " + (order.comment || "—")));
  bridge.fs_log("Форма заказа: " + order.customer + ", " + order.quantity);
}

/** @param {KestraneBridge} bridge */
function OpenModelessWindow(bridge) {
  var opened = bridge.dialog_open("dialog.htm", 540, 60, 420, 380, true, true, false);
  Status("modeless-status", opened === 1 ? "Окно открыто; страница работает дальше."
                                         : "Окно не открылось.", opened === 1 ? "good" : "bad");
}

// ---- Вкладки ----

function ShowTab(name) {
  Array.prototype.forEach.call(document.querySelectorAll(".tab-page"), function (page) {
    page.hidden = page.dataset.page !== name;
  });
  Array.prototype.forEach.call(document.querySelectorAll("#tabs button"), function (tab) {
    tab.classList.toggle("current", tab.dataset.tab === name);
  });
}

// Аргумент запуска tab=<имя> открывает вкладку сразу (files, downloads, archive, network,
// digest, order, windows).
/** @param {KestraneBridge} bridge */
function TabFromCommandLine(bridge) {
  var wanted = "";
  bridge.system_getCmdLine().split("\n").forEach(function (arg) {
    if (arg.indexOf("tab=") === 0) wanted = arg.slice(4);
  });
  return document.querySelector('.tab-page[data-page="' + wanted + '"]') ? wanted : "";
}

function On(id, event, place, action) {
  $(id).addEventListener(event, function (e) {
    if (event === "submit") e.preventDefault();
    Guarded(place, action);
  });
}

// ---- Запуск ----

function Start() {
  var bridge = Bridge();
  var state = $("bridge-state");
  Array.prototype.forEach.call(document.querySelectorAll("#tabs button"), function (tab) {
    tab.addEventListener("click", function () { ShowTab(tab.dataset.tab); });
  });
  if (!bridge) {
    state.textContent = "window.external нет";
    state.classList.add("off");
    $("no-bridge").hidden = false;
    document.body.classList.add("without-bridge");
    $("entries").appendChild(Make("li", "entry empty", "Список появится, когда страницу покажет программа."));
    Array.prototype.forEach.call(document.querySelectorAll("button, input, textarea"), function (control) {
      if (!control.closest("#tabs")) control.disabled = true;
    });
    return;
  }
  var x = bridge;
  state.textContent = "window.external подключён";
  state.classList.add("on");

  Guarded("program", function () { ShowProgram(x); });
  Guarded("cmd-line", function () { ShowCommandLine(x); });
  Guarded("listing", function () { ShowListing(x); });
  Guarded("log", function () {
    x.fs_log("Страница открыта");
    ShowLog(x);
  });
  Guarded("program", function () {
    var tab = TabFromCommandLine(x);
    if (tab) ShowTab(tab);
  });

  $("task-target").value = app.dir;
  $("task-folder").value = app.dir + "orders" + app.sep;
  Guarded("download-reports", function () { ShowTasks(x); });

  On("quit", "click", "program", function () { x.app_terminate(); });
  On("go-up", "click", "listing", function () { SetRoot(x, ParentFolder(app.root)); });
  On("go-home", "click", "listing", function () { SetRoot(x, ""); });
  On("refresh", "click", "listing", function () {
    ShowListing(x);
    ShowLog(x);
  });
  On("folder-form", "submit", "listing", function () {
    var name = $("folder-name").value.trim();
    if (name === "") return;
    // fs_create отсчитывает имя от корня.
    if (x.fs_create(name) === 1) $("folder-name").value = "";
    ShowListing(x);
  });
  $("copy-target").addEventListener("input", ResetCopyButton);
  $("copy-source").addEventListener("input", ResetCopyButton);
  On("copy-form", "submit", "copy", function () {
    // Пока вызов идёт, страница получает щелчки и нажатия клавиш, но не того же рода, что
    // начал вызов: копирование, начатое прямо из щелчка, не пропустило бы ни одного щелчка.
    // Из таймера начатое, оно пропускает и щелчки, и клавиши.
    setTimeout(function () { Guarded("copy", function () { Copy(x); }); }, 0);
  });
  On("move-start", "click", "copy", function () {
    var moved = x.fs_move($("copy-source").value, $("copy-target").value);
    $("copy-status").textContent = moved === 1 ? "Перенесено." : "Не удалось перенести.";
    ShowListing(x);
  });
  On("delete-start", "click", "copy", function () {
    var deleted = x.fs_del($("copy-source").value);
    $("copy-status").textContent = deleted === 1 ? "Удалено." : "Не удалось удалить.";
    ShowListing(x);
  });
  On("log-form", "submit", "log", function () {
    var text = $("log-text");
    x.fs_log(text.value);
    text.value = "";
    ShowLog(x);
  });

  On("task-pick", "click", "download-task", function () {
    // Папка приходит с разделителем на конце; пустая строка — пользователь отказался.
    var folder = x.dialog_selectFolder();
    if (folder) $("task-target").value = folder;
    ShowTargetFiles(x);
  });
  On("task-form", "submit", "download-task", function () { AddTask(x); });
  On("downloader-start", "click", "download-task", function () { StartDownloader(x); });
  On("reports-refresh", "click", "download-reports", function () { ShowTasks(x); });
  On("reports-clear", "click", "download-reports", function () { ClearFinished(x); });

  On("archive-pick", "click", "archive", function () {
    PickFile(x, "archive-path", "Архивы ZIP (*.zip)|*.zip|Все файлы (*.*)|*.*||");
  });
  On("archive-form", "submit", "archive", function () { ReadArchiveEntry(x); });
  On("archive-write", "click", "archive", function () { WriteArchiveEntry(x); });

  On("check-form", "submit", "check-url", function () { CheckUrl(x); });
  On("post-form", "submit", "send-post", function () { SendPost(x); });

  On("digest-pick", "click", "digest", function () {
    PickFile(x, "digest-path", "Все файлы (*.*)|*.*||");
  });
  On("digest-form", "submit", "digest", function () { ComputeDigest(x); });

  On("order-form", "submit", "order-build", function () { BuildOrderNumber(x, false); });
  On("order-dated", "click", "order-build", function () { BuildOrderNumber(x, true); });
  On("decode-form", "submit", "order-decode", function () { DecodeOrderNumber(x); });

  On("modal-open", "click", "modal-window", function () { OpenModalForm(x); });
  On("modeless-open", "click", "modeless-window", function () { OpenModelessWindow(x); });
}

window.addEventListener("load", Start);
