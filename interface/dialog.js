/// <reference path="kestrane.d.ts" />
// Сценарий окна параметров (dialog.htm): выбор папки и файла, командная строка.

"use strict";

var bridge = window.external;
window.addEventListener("load", function () {
  // Заголовок окна задаёт страница; без этого у обычной рамки он «Dialog».
  bridge.app_set_caption("Параметры");
  // Каждый аргумент запуска — отдельной строкой.
  document.getElementById("commandLine").textContent =
      bridge.system_getCmdLine() || "(без аргументов)";
  document.getElementById("pickFolder").onclick = function () {
    // Папка с «/» на конце; пустая строка, если пользователь отказался.
    var folder = bridge.dialog_selectFolder();
    if (folder) /** @type {HTMLInputElement} */ (document.getElementById("folder")).value = folder;
  };
  document.getElementById("pickFile").onclick = function () {
    // Типы файлов: описание и шаблоны попеременно, через «|»; первый тип выбран сразу.
    var file = bridge.dialog_selectFile("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*||");
    if (file) /** @type {HTMLInputElement} */ (document.getElementById("file")).value = file;
  };
  document.getElementById("close").onclick = function () { bridge.dialog_close(); };
});
