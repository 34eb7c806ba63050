/// <reference path="kestrane.d.ts" />
// Сценарий модальной формы заказа (form.htm). Окно возвращает ответ через файл: пишет
// form-answer.txt в папку программы и закрывается; открывшая страница читает файл, когда её
// вызов dialog_open вернётся.

"use strict";

// Папка программы. Её называет программа: fs_setRoot("") делает корнем папку программы и
// отдаёт её (адрес страницы в Windows — «/C:/…», а не путь). Корень общий у всех окон, поэтому
// открывшая страница после возврата dialog_open ставит свой корень снова.
/** @param {KestraneBridge} bridge */
function ProgramFolder(bridge) {
  return bridge.fs_setRoot("");
}

window.addEventListener("load", function () {
  var bridge = window.external;
  var form = /** @type {HTMLFormElement} */ (document.getElementById("order"));
  var customer = /** @type {HTMLInputElement} */ (document.getElementById("customer"));
  var quantity = /** @type {HTMLInputElement} */ (document.getElementById("quantity"));
  var comment = /** @type {HTMLTextAreaElement} */ (document.getElementById("comment"));

  // Заголовок окна задаёт страница.
  bridge.app_set_caption("Форма заказа");
  customer.focus();

  form.addEventListener("submit", function (event) {
    event.preventDefault();
    var answer = {
      customer: customer.value.trim(),
      quantity: Math.max(1, parseInt(quantity.value, 10) || 1),
      comment: comment.value.trim()
    };
    if (answer.customer === "") {
      customer.focus();
      return;
    }
    if (bridge.fs_write(ProgramFolder(bridge) + "form-answer.txt", JSON.stringify(answer)) === 0) {
      document.querySelector(".hint").textContent = "Не удалось сохранить ответ.";
      return;
    }
    bridge.dialog_close();
  });
  document.getElementById("cancel").addEventListener("click", function () {
    bridge.dialog_close();
  });
  // Enter в многострочном поле переводит строку, в остальных — отправляет форму (сам браузер).
  // Escape — по коду 27: event.key у него в IE11 "Esc", в WebKit "Escape".
  document.addEventListener("keydown", function (event) {
    if (event.keyCode === 27) bridge.dialog_close();
  });
});
