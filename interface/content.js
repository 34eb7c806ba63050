/// <reference path="kestrane.d.ts" />
// Сценарий страницы по умолчанию. Каждый вызов window.external выполняется сразу и возвращает
// результат до следующей строки сценария (как обычная функция). Строки внутри программы хранятся
// в windows-1251: символ вне этой кодировки доходит до программы как «?».

"use strict";

// Объект программы, или null, если страница открыта не в Центре управления (например, в браузере).
// Сравнение с "undefined", а не с "function": в Windows метод объекта программы для typeof —
// "unknown". window.external есть и в обычном браузере, но без этих методов.
function Bridge() {
  var external = window.external;
  try {
    return external && typeof external.fs_list !== "undefined" ? external : null;
  } catch (error) {
    return null;  // чужой объект external может не пустить к своим свойствам
  }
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

// Страница работает и в Windows, где движок — элемент WebBrowser в режиме IE11: только ES5, без
// endsWith, closest, classList.toggle с двумя аргументами и window.crypto (см. README).
function EndsWith(text, end) {
  return text.length >= end.length && text.slice(text.length - end.length) === end;
}

// Класс есть у элемента, если on, иначе нет (IE11 не знает второго аргумента classList.toggle).
function SetClass(element, name, on) {
  if (on) {
    element.classList.add(name);
  } else {
    element.classList.remove(name);
  }
}

// Описание исключения метода программы. В обоих движках e.message — «метод: КОД», e.number —
// HRESULT (в Windows e.name всегда "Error", поэтому код берётся не из него).
function ErrorText(error) {
  if (!error) return String(error);
  var text = error.message ? String(error.message) : String(error);
  if (typeof error.number === "number" && error.number !== 0) {
    text += " (0x" + (error.number >>> 0).toString(16).toUpperCase() + ")";
  }
  return text;
}

function WithSeparator(folder) {
  return folder === "" || EndsWith(folder, app.sep) ? folder : folder + app.sep;
}

// Родительская папка ("/a/b/" -> "/a/"); у корня файловой системы её нет.
function ParentFolder(folder) {
  var trimmed = EndsWith(folder, app.sep) ? folder.slice(0, -1) : folder;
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
// не того типа) или если метода ещё нет; его message — «метод: код», например
// "fs_list: DISP_E_TYPEMISMATCH". Такая ошибка выводится в своём месте страницы и не мешает
// остальным.
function Guarded(placeId, action) {
  var section = $(placeId);
  var shown = section.querySelector(".error");
  try {
    action();
    if (shown) section.removeChild(shown);
  } catch (error) {
    if (!shown) shown = section.appendChild(Make("p", "error"));
    shown.textContent = "Ошибка: " + ErrorText(error);
  }
}

// Строка состояния: текст и его вид (good — удалось, bad — не удалось, busy — идёт, warn — ответ
// есть, но удачен ли он, странице не узнать, muted — подсказка).
function Status(id, text, kind) {
  var place = $(id);
  place.textContent = text;
  place.className = "status " + (kind || "muted");
}

// Вызов, который может идти долго (копирование, сеть, архив, контрольная сумма). Сначала строка
// «… идёт…», затем сам вызов из таймера: страница успевает её показать, а щелчки и клавиши доходят
// до страницы, пока вызов не вернулся. Кнопка на это время недоступна, чтобы второй щелчок не
// поставил тот же вызов в очередь.
function Later(buttonId, statusId, text, placeId, action) {
  var button = $(buttonId);
  if (button.disabled) return;
  Status(statusId, text, "busy");
  button.disabled = true;
  setTimeout(function () {
    try {
      Guarded(placeId, action);
    } finally {
      button.disabled = false;
      // Исключение (неверный вызов) показано ниже; «идёт…» оставаться не должно.
      if ($(statusId).className === "status busy") {
        Status(statusId, "Не выполнено: ошибка ниже.", "bad");
      }
    }
  }, 0);
}

// ---- Почему не вышло ----
// Методы сообщают только «удалось» или «нет». Что именно мешает, страница узнаёт сама: есть ли
// файл, его папка, не папка ли это. Каждая функция отдаёт причину или "", если причина не видна.

/** @param {KestraneBridge} bridge */
function Exists(bridge, path) {
  return bridge.fs_file_exist(path) === 1;
}

// Путь с разделителем на конце есть, только если это папка.
/** @param {KestraneBridge} bridge */
function IsFolder(bridge, path) {
  return Exists(bridge, WithSeparator(path));
}

// Папка, в которой должен лежать path, если её нет.
/** @param {KestraneBridge} bridge */
function MissingParent(bridge, path) {
  var parent = ParentFolder(path);
  return parent !== "" && !Exists(bridge, parent) ? parent : "";
}

// Почему path нельзя прочитать как файл.
/** @param {KestraneBridge} bridge */
function WhyNoFile(bridge, path) {
  if (path === "") return "путь не указан";
  var parent = MissingParent(bridge, path);
  if (parent) return "нет папки " + parent;
  if (!Exists(bridge, path)) return "нет файла " + path;
  if (IsFolder(bridge, path)) return path + " — папка, а не файл";
  return "";
}

// Почему на месте path нельзя записать файл.
/** @param {KestraneBridge} bridge */
function WhyNoTarget(bridge, path) {
  if (path === "") return "путь не указан";
  var parent = MissingParent(bridge, path);
  if (parent) return "нет папки " + parent;
  if (IsFolder(bridge, path)) return "на месте " + path + " — папка";
  return "";
}

// ---- Программа: папки и командная строка ----

/** @param {KestraneBridge} bridge */
function ShowProgram(bridge) {
  // fs_setRoot("") делает корнем папку программы и возвращает её: так страница узнаёт,
  // где лежит программа. При запуске корень и так равен папке программы.
  app.dir = bridge.fs_setRoot("");
  app.sep = EndsWith(app.dir, "\\") ? "\\" : "/";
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
  // Пока копирование идёт, строка состояния говорит о нём.
  if (!app.copying) Status("copy-status", "Готово к копированию.", "muted");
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
// progress_onerror — после его возврата. Пользователю ход показывают полоса и строка состояния,
// а сами вызовы — список «для разработчика».
function progress_onstart(total, copied) {
  SetBar(0, "running");
  CopyEvent("progress_onstart(" + total + ", " + copied + ")");
}

function progress_onprogress(total, copied) {
  total = Unsigned(total);
  copied = Unsigned(copied);
  SetBar(total === 0 ? 100 : (copied / total) * 100, "running");
  CopyEvent("progress_onprogress: " + Bytes(copied) + " из " + Bytes(total));
  if (app.copying) {
    Status("copy-status", "Копирование идёт: " + Bytes(copied) + " из " + Bytes(total) + "…", "busy");
  }
}

function progress_onend(total, copied) {
  SetBar(100, "done");
  CopyEvent("progress_onend(" + total + ", " + copied + ")");
}

function progress_onerror() {
  SetBar(100, "failed");
  CopyEvent("progress_onerror()");
}

// Нажатие «Копировать»: проверки сразу, само копирование — из таймера (см. Later).
/** @param {KestraneBridge} bridge */
function StartCopy(bridge) {
  var source = $("copy-source").value;
  var target = $("copy-target").value;
  if (source === "" || target === "") {
    Status("copy-status", "Укажите, откуда и куда копировать.", "bad");
    return;
  }
  if (app.copying) return;  // ход копирования может вызвать страницу, пока fs_copy не вернулся
  // fs_copy молча заменяет существующий файл: сначала спросим (вторым нажатием кнопки).
  if (Exists(bridge, target) && app.replaceTarget !== target) {
    app.replaceTarget = target;
    $("copy-start").textContent = "Заменить";
    Status("copy-status", "Такой файл уже есть. Заменить его?", "warn");
    return;
  }
  ResetCopyButton();
  $("copy-events").textContent = "";
  SetBar(0, "");
  // Пока вызов идёт, страница получает щелчки и нажатия клавиш, но не того же рода, что
  // начал вызов: копирование, начатое прямо из щелчка, не пропустило бы ни одного щелчка.
  // Из таймера начатое, оно пропускает и щелчки, и клавиши.
  Later("copy-start", "copy-status", "Копирование идёт…", "copy", function () {
    Copy(bridge, source, target);
  });
}

/** @param {KestraneBridge} bridge */
function Copy(bridge, source, target) {
  app.copying = true;
  var copied;
  try {
    // Пути уходят в программу как есть: относительный путь отсчитывается не от корня, а от
    // текущей папки процесса, поэтому здесь всегда полные пути.
    copied = bridge.fs_copy(source, target);
  } finally {
    app.copying = false;
  }
  if (copied === 1) {
    Status("copy-status", "Скопировано.", "good");
  } else {
    Status("copy-status", "Не удалось скопировать: " + (WhyNoFile(bridge, source) ||
           WhyNoTarget(bridge, target) || "нет прав на запись, нет места на диске или файл " +
           target + " только для чтения") + ".", "bad");
  }
  bridge.fs_log((copied === 1 ? "Скопирован файл " : "Не скопирован файл ") + source +
                " -> " + target);
  ShowListing(bridge);
  ShowLog(bridge);
}

// Перенос и удаление работают с файлом «Откуда»; перенос — и с папкой, но в пределах тома.
/** @param {KestraneBridge} bridge */
function Move(bridge) {
  var source = $("copy-source").value;
  var target = $("copy-target").value;
  if (bridge.fs_move(source, target) === 1) {
    Status("copy-status", "Перенесено.", "good");
  } else {
    var missing = source === "" ? "путь не указан" : Exists(bridge, source) ? "" : "нет " + source;
    Status("copy-status", "Не удалось перенести: " + (missing || WhyNoTarget(bridge, target) ||
           "перенос возможен только в пределах одного диска, или нет прав на запись") + ".", "bad");
  }
  ShowListing(bridge);
}

/** @param {KestraneBridge} bridge */
function Delete(bridge) {
  var source = $("copy-source").value;
  if (bridge.fs_del(source) === 1) {
    Status("copy-status", "Удалено.", "good");
  } else {
    var reason = IsFolder(bridge, source) ? "папки здесь не удаляются" : WhyNoFile(bridge, source);
    Status("copy-status", "Не удалось удалить: " + (reason ||
           "нет прав на запись в папку или файл только для чтения") + ".", "bad");
  }
  ShowListing(bridge);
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

function Quoted(text) {
  return '"' + text + '"';
}

// Почему не создалась папка path: уже есть, нет родительской папки, иначе — права или имя.
/** @param {KestraneBridge} bridge */
function WhyNoFolder(bridge, path) {
  var folder = WithSeparator(path);
  if (Exists(bridge, path)) return "такое имя уже есть";
  var parent = MissingParent(bridge, folder);
  if (parent) return "нет папки " + parent + " — сначала создайте её";
  return "нет прав на запись в папку " + ParentFolder(folder) + " или имя недопустимо";
}

// Создаёт папку по полному пути; "" — папка есть, иначе причина, почему её нет. fs_create
// отсчитывает имя от корня, поэтому корень на время становится родительской папкой, а потом
// возвращается прежним.
/** @param {KestraneBridge} bridge */
function CreateFolderAt(bridge, path) {
  var folder = WithSeparator(path);
  if (IsFolder(bridge, folder)) return "";
  var parent = ParentFolder(folder);
  var name = folder.slice(parent.length, -1);
  if (parent === "" || name === "") return "путь не указан полностью";
  var previous = app.root;
  bridge.fs_setRoot(parent);
  var created = bridge.fs_create(name);
  bridge.fs_setRoot(previous);
  return created === 1 ? "" : WhyNoFolder(bridge, folder);
}

// Новая папка в корне из поля «Имя новой папки».
/** @param {KestraneBridge} bridge */
function CreateFolder(bridge) {
  var name = $("folder-name").value.trim();
  if (name === "") {
    Status("folder-status", "Введите имя новой папки.", "bad");
    return;
  }
  // fs_create отсчитывает имя от корня.
  if (bridge.fs_create(name) === 1) {
    $("folder-name").value = "";
    Status("folder-status", "Папка «" + name + "» создана.", "good");
  } else {
    Status("folder-status", "Не удалось создать папку «" + name + "»: " +
           WhyNoFolder(bridge, app.root + name) + ".", "bad");
  }
  ShowListing(bridge);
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
  // В IE11 генератор случайных чисел называется msCrypto.
  var random = window.crypto || /** @type {any} */ (window).msCrypto;
  random.getRandomValues(bytes);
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
  var noFolder = CreateFolderAt(bridge, folder);
  if (noFolder) {
    Status("task-status", "Не удалось создать папку заданий " + folder + ": " + noFolder + ".", "bad");
    return;
  }
  if (!IsFolder(bridge, target)) {
    Status("task-status", "Нет папки сохранения " + target + ": выберите другую или создайте её.", "bad");
    return;
  }
  var file = NewTaskFileName(bridge, folder);
  if (bridge.fs_write(folder + file, TaskText(NewGuid(), url, target, name)) === 0) {
    Status("task-status", "Не удалось записать задание " + folder + file +
           ": нет прав на запись в папку заданий?", "bad");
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
  var program = app.dir + "downloader";
  // Без папки заданий downloader остановился бы на окне с её путём.
  if (!IsFolder(bridge, folder)) {
    Status("task-status", "Нет папки заданий " + folder + ": сначала добавьте задание.", "bad");
    return;
  }
  // Задание с ошибкой downloader пробует снова первым: его прежний отчёт больше не о нём.
  ReadTasks(bridge).forEach(function (task) {
    if (Failed(task)) bridge.fs_del(folder + task.file + ".rep");
  });
  // Путь в кавычках: в папке программы могут быть пробелы. Папка заданий — аргумент updates_dir=.
  var line = Quoted(program) + " " + Quoted("updates_dir=" + folder);
  if (bridge.fs_exec(line) === 0) {
    Status("task-status", "Программа downloader не запустилась: " + (Exists(bridge, program)
           ? "нет прав на её запуск?" : "её нет в папке программы " + app.dir) + ".", "bad");
    return;
  }
  bridge.fs_log("Запущена загрузка из " + folder);
  Status("task-status", "Загрузка идёт…", "busy");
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

// Что случилось с заданием, по тексту ошибки из его отчёта. Пустой текст отчёт даёт, когда
// соединения не было вовсе.
function TaskFailure(report) {
  var text = report.error;
  var answer = /^Ошибка соединения: (\d+) \((.*)\)$/.exec(text);
  if (text === "") return "нет связи с сервером: он недоступен, адрес неверен или сертификат не принят";
  if (answer) return "сервер ответил " + answer[1] + " " + answer[2] + HttpMeaning(Number(answer[1]));
  if (text === "Ошибка при доступе к файлу") {
    return "файл не записывается: нет папки сохранения, прав на запись или места на диске";
  }
  if (/^Ошибка XML/.test(text)) return "файл задания испорчен";
  if (/^Ошибка чтения файла/.test(text)) return "файл задания не прочитан";
  return text;
}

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
    if (downloads.names[task.file]) title.appendChild(Make("div", "", downloads.names[task.file]));
    var file = title.appendChild(Make("code", "muted", task.file));
    file.title = task.file;
    var state = row.appendChild(Make("td", "state " + status.toLowerCase(),
                                     kStatusText[status] || "ждёт"));
    if (status === "ERROR") state.appendChild(Make("div", "error-text", TaskFailure(report)));
    var amount = row.appendChild(Make("td", "amount"));
    // Отчёт об ошибке до первой порции данных несёт чужой итог (прошлого задания): его не показываем.
    if (report && status !== "WAITING" && !(status === "ERROR" && report.loaded === 0)) {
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

// Задание, которое не удалось: его файл остаётся в папке, а отчёт говорит ERROR.
function Failed(task) {
  return task.waiting && task.report !== null && task.report.status === "ERROR";
}

// Опрос, пока downloader работает: он кончает, когда ничего не загружается и не ждёт, когда
// задание не удалось (первая ошибка останавливает загрузку; прежние отчёты об ошибках убраны
// при запуске), или когда двадцать опросов подряд (10 с) ничего не менялось.
/** @param {KestraneBridge} bridge */
function PollTasks(bridge) {
  var tasks = ShowTasks(bridge);
  var seen = JSON.stringify(tasks);
  downloads.quietTicks = seen === downloads.lastSeen ? downloads.quietTicks + 1 : 0;
  downloads.lastSeen = seen;
  var failed = tasks.filter(Failed)[0];
  var busy = !failed && tasks.some(function (task) {
    return task.waiting || (task.report && task.report.status === "LOADING");
  });
  if (!busy || downloads.quietTicks >= 20) {
    clearInterval(downloads.timer);
    downloads.timer = 0;
    if (failed) {
      Status("task-status", "Загрузка остановилась на задании «" + (downloads.names[failed.file] ||
             failed.file) + "»: " + TaskFailure(failed.report) +
             ". Уберите его или устраните причину и запустите загрузку снова.", "bad");
    } else if (busy) {
      Status("task-status", "Загрузка не идёт: за 10 с ни один отчёт не изменился. Возможно, " +
             "программа downloader уже работает с другой папкой заданий.", "bad");
    } else {
      Status("task-status", "Загрузка закончена.", "good");
    }
    Guarded("listing", function () { ShowListing(bridge); });
  }
}

// Убирает отчёты готовых заданий и задания с ошибкой вместе с отчётом: задание с ошибкой
// остаётся в папке и останавливает каждую следующую загрузку, пока его не уберут. Уже
// загруженная часть файла остаётся в папке сохранения.
/** @param {KestraneBridge} bridge */
function ClearFinished(bridge) {
  var folder = TaskFolder();
  var removed = 0;
  var kept = [];
  ReadTasks(bridge).forEach(function (task) {
    var status = task.report ? task.report.status : "";
    var done = !task.waiting && status === "DONE";
    if (!done && status !== "ERROR") return;
    if (status === "ERROR" && task.waiting && bridge.fs_del(folder + task.file) !== 1) {
      kept.push(task.file);
      return;
    }
    bridge.fs_del(folder + task.file + ".rep");
    removed++;
  });
  if (kept.length) {
    Status("reports-status", "Не удалось убрать " + kept.join(", ") + ": нет прав на запись в папку " +
           folder + "?", "bad");
  } else {
    Status("reports-status", removed ? "Убрано заданий: " + removed + "." : "Убирать нечего: " +
           "готовых заданий и заданий с ошибкой нет.", removed ? "good" : "muted");
  }
  ShowTasks(bridge);
}

// ---- Архив ----

// Что не так с полями архива ещё до вызова: "" — можно звать метод.
function ArchiveFieldsProblem(archive, entry) {
  if (archive === "") return "Выберите архив.";
  if (entry === "") return "Укажите запись — имя файла внутри архива.";
  return "";
}

/** @param {KestraneBridge} bridge */
function ReadArchiveEntry(bridge) {
  var archive = $("archive-path").value.trim();
  var entry = $("archive-entry").value.trim();
  var problem = ArchiveFieldsProblem(archive, entry);
  if (problem) {
    Status("archive-status", problem, "bad");
    return;
  }
  Later("archive-read", "archive-status", "Чтение идёт…", "archive", function () {
    // Пустой ответ — и пустая запись, и ошибка (нет архива, нет записи, не текст в UTF-8).
    var text = bridge.fs_arhive_read(archive, entry);
    $("archive-text").value = text;
    if (text !== "") {
      Status("archive-status", "Прочитано символов: " + text.length + ".", "good");
      return;
    }
    var noFile = WhyNoFile(bridge, archive);
    Status("archive-status", noFile ? "Не прочитано: " + noFile + "." : "Запись «" + entry +
           "» не прочитана: в архиве её нет, она пуста или её текст не в UTF-8 (либо файл — не " +
           "ZIP-архив).", "bad");
  });
}

/** @param {KestraneBridge} bridge */
function WriteArchiveEntry(bridge) {
  var archive = $("archive-path").value.trim();
  var entry = $("archive-entry").value.trim();
  var problem = ArchiveFieldsProblem(archive, entry);
  if (problem) {
    Status("archive-status", problem, "bad");
    return;
  }
  var text = $("archive-text").value;
  Later("archive-write", "archive-status", "Запись в архив идёт…", "archive", function () {
    if (bridge.fs_arhive_write(archive, entry, text) === 1) {
      bridge.fs_log("Записана запись " + entry + " в архив " + archive);
      Status("archive-status", "Запись сохранена в архиве.", "good");
      return;
    }
    // Новый архив метод не создаёт: он пишет только в существующий.
    var noFile = WhyNoFile(bridge, archive);
    Status("archive-status", "Не удалось записать в архив: " + (noFile ? noFile +
           " (записывать можно только в существующий архив)" : "файл — не ZIP-архив или " +
           "повреждён, доступен только для чтения или занят другой программой") + ".", "bad");
  });
}

// ---- Сеть ----

// Код ответа по стандартному тексту строки состояния: net_check_url отдаёт только текст.
var kHttpCodes = {
  "OK": 200, "Created": 201, "Accepted": 202, "No Content": 204, "Partial Content": 206,
  "Moved Permanently": 301, "Found": 302, "See Other": 303, "Not Modified": 304,
  "Temporary Redirect": 307, "Permanent Redirect": 308,
  "Bad Request": 400, "Unauthorized": 401, "Forbidden": 403, "Not Found": 404,
  "Method Not Allowed": 405, "Request Timeout": 408, "Gone": 410,
  "Range Not Satisfiable": 416, "Requested Range Not Satisfiable": 416, "Too Many Requests": 429,
  "Internal Server Error": 500, "Not Implemented": 501, "Bad Gateway": 502,
  "Service Unavailable": 503, "Gateway Timeout": 504
};

var kHttpMeanings = {
  301: "адрес переехал", 302: "адрес переехал", 303: "адрес переехал", 304: "страница не изменилась",
  307: "адрес переехал", 308: "адрес переехал", 400: "сервер не понял запрос",
  401: "нужен вход с именем и паролем", 403: "доступ запрещён",
  404: "такой страницы на сервере нет", 405: "сервер не принимает такой запрос по этому адресу",
  408: "сервер не дождался запроса", 410: "страница удалена с сервера",
  416: "файл уже загружен целиком или изменился на сервере",
  429: "слишком много запросов, попробуйте позже", 500: "ошибка на сервере",
  501: "сервер не умеет выполнять такой запрос", 502: "сервер временно недоступен",
  503: "сервер временно недоступен", 504: "сервер временно недоступен"
};

// Пояснение к коду ответа (с тире впереди), или "" для успешного и незнакомого.
function HttpMeaning(code) {
  var meaning = kHttpMeanings[code] ||
      (code >= 500 ? "ошибка на сервере" : code >= 400 ? "сервер отклонил запрос" : "");
  return meaning ? " — " + meaning : "";
}

var kNoAnswer = "адрес неверен, сервер недоступен или его сертификат не принят";

// Строка о том, что ответил сервер, по тексту строки состояния, и её вид.
function HttpAnswer(reason) {
  var code = kHttpCodes[reason];
  if (code === undefined) {
    return { text: "Сервер ответил «" + reason + "»: по этому тексту код ответа не узнать.",
             kind: "warn" };
  }
  if (code >= 200 && code < 300) {
    return { text: "Адрес отвечает: " + code + " " + reason + ".", kind: "good" };
  }
  return { text: "Ошибка " + code + " " + reason + HttpMeaning(code) + ".", kind: "bad" };
}

/** @param {KestraneBridge} bridge */
function CheckUrl(bridge) {
  var address = $("check-address").value.trim();
  if (address === "") {
    Status("check-result", "Введите адрес, например http://сервер/страница.", "bad");
    return;
  }
  Later("check-start", "check-result", "Проверка идёт…", "check-url", function () {
    var reason = bridge.net_check_url(address);
    if (reason === "") {
      Status("check-result", "Нет ответа: " + kNoAnswer + ".", "bad");
      return;
    }
    var answer = HttpAnswer(reason);
    Status("check-result", answer.text, answer.kind);
  });
}

/** @param {KestraneBridge} bridge */
function SendPost(bridge) {
  var address = $("post-address").value.trim();
  var fields = $("post-fields").value;
  if (address === "") {
    Status("post-status", "Введите адрес, на который отправить форму.", "bad");
    return;
  }
  $("post-answer").textContent = "";
  Later("post-start", "post-status", "Отправка идёт…", "send-post", function () {
    // Значения уходят как есть: «&» внутри значения пишут как %26. Имена кодирует программа.
    var answer = bridge.net_send_post(address, fields);
    $("post-answer").textContent = answer;
    if (answer !== "") {
      Status("post-status", "Ответ получен.", "good");
      return;
    }
    // Пустой ответ бывает и при ошибке, и при статусе не 200, и при пустом теле: код ответа
    // страница узнаёт проверкой того же адреса.
    var reason = bridge.net_check_url(address);
    if (reason === "") {
      Status("post-status", "Форма не отправлена, сервер не отвечает: " + kNoAnswer + ".", "bad");
    } else if (kHttpCodes[reason] === 200) {
      Status("post-status", "Сервер ничего не ответил: тело ответа пусто, или сервер отказал " +
             "именно форме (проверка адреса даёт 200 OK).", "warn");
    } else {
      Status("post-status", "Форма не принята. " + HttpAnswer(reason).text, "bad");
    }
  });
}

// ---- Контрольная сумма ----

/** @param {KestraneBridge} bridge */
function ComputeDigest(bridge) {
  var path = $("digest-path").value.trim();
  if (path === "") {
    Status("digest-status", "Выберите файл.", "bad");
    return;
  }
  // Прежний результат не должен выглядеть ответом на этот файл.
  $("digest-result").textContent = "идёт…";
  Later("digest-start", "digest-status", "Подсчёт идёт…", "digest", function () {
    var digest = bridge.fs_md5_file(path);
    $("digest-raw").textContent = digest;
    if (digest === "INIT_FALSE" || digest === "CALC_FALSE") {
      $("digest-result").textContent = "—";
      var reason = digest === "CALC_FALSE" ? "файл не прочитан до конца (ошибка чтения)"
          : WhyNoFile(bridge, path) ||
            "файл не открылся: нет прав на чтение или его пишет другая программа";
      Status("digest-status", "Не удалось посчитать: " + reason + ".", "bad");
    } else {
      $("digest-result").textContent = digest;
      Status("digest-status", "MD5 файла посчитан.", "good");
    }
  });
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
           ErrorText(error) + ").", "bad");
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
  // Форма узнаёт папку программы через fs_setRoot(""), а корень у всех окон общий: вернём свой.
  app.root = bridge.fs_setRoot(app.root);
  var result = $("modal-result");
  result.textContent = "";
  var answer = opened === 1 ? bridge.fs_read(kFormAnswer, app.dir) : "";
  if (answer === "") {
    result.className = opened === 1 ? "muted" : "bad";
    result.textContent = opened === 1 ? "Форма закрыта без ответа." : WindowFailure(bridge, "form.htm");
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

// Почему окно со страницей page не открылось.
/** @param {KestraneBridge} bridge */
function WindowFailure(bridge, page) {
  var path = app.dir + "interface" + app.sep + page;
  return "Окно не открылось" + (Exists(bridge, path) ? "." : ": нет страницы " + path + ".");
}

/** @param {KestraneBridge} bridge */
function OpenModelessWindow(bridge) {
  var opened = bridge.dialog_open("dialog.htm", 540, 60, 420, 380, true, true, false);
  Status("modeless-status", opened === 1 ? "Окно открыто; страница работает дальше."
                                         : WindowFailure(bridge, "dialog.htm"),
         opened === 1 ? "good" : "bad");
}

// ---- Вкладки ----

function ShowTab(name) {
  Array.prototype.forEach.call(document.querySelectorAll(".tab-page"), function (page) {
    page.hidden = page.dataset.page !== name;
  });
  Array.prototype.forEach.call(document.querySelectorAll("#tabs button"), function (tab) {
    SetClass(tab, "current", tab.dataset.tab === name);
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
      if (!$("tabs").contains(control)) control.disabled = true;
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
  On("folder-form", "submit", "listing", function () { CreateFolder(x); });
  $("copy-target").addEventListener("input", ResetCopyButton);
  $("copy-source").addEventListener("input", ResetCopyButton);
  On("copy-form", "submit", "copy", function () { StartCopy(x); });
  On("move-start", "click", "copy", function () { Move(x); });
  On("delete-start", "click", "copy", function () { Delete(x); });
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
