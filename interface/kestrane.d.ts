// Объявления объекта window.external, который Центр управления даёт странице из локального
// файла, и функций хода копирования, которые страница может определить. Редактор по ним
// подсказывает и проверяет вызовы; в сценарий страницы их подключает строка
//   /// <reference path="kestrane.d.ts" />
// или tsc --allowJs --checkJs вместе с этим файлом.
//
// Общее для всех методов:
// - вызов выполняется сразу и возвращает результат до следующей строки сценария;
// - строки внутри программы хранятся в windows-1251: символ вне неё доходит как «?»;
// - неудача — обычный результат (0, "" или слово из описания), а не исключение; исключение
//   бывает только при неверном вызове: не то число аргументов (DISP_E_BADPARAMCOUNT,
//   DISP_E_PARAMNOTOPTIONAL), значение не того типа (DISP_E_TYPEMISMATCH), неверные буквы или
//   дата номера заказа (E_INVALIDARG), нехватка памяти (E_OUTOFMEMORY); в Linux ещё E_ABORT
//   (страница ушла с документа, пока вызов ждал) и E_UNEXPECTED (программа не ответила);
// - исключение одинаково в обоих движках (WebKitGTK в Linux, элемент WebBrowser в Windows):
//   e.message начинается с «<метод>: <КОД>», например "fs_list: DISP_E_TYPEMISMATCH" (метод
//   так, как он записан ниже; после кода может идти пробел и пояснение), а e.number — его
//   HRESULT, 32-битное число со знаком, как его даёт движок сценариев Windows
//   (DISP_E_TYPEMISMATCH = 0x80020005 = -2147352571); сравнивают (e.number >>> 0) с 0x80020005;
//   e.name в Windows всегда "Error", поэтому код берут из e.message или e.number, не из e.name
//   (см. KestraneError ниже);
// - с KESTRANE_INSPECTOR=1 неудавшийся вызов пишет в консоль страницы console.warn: метод,
//   аргументы, результат и причину, если служба её знает (пустой ответ чтения отмечается тоже:
//   его не отличить от пустого файла); с KESTRANE_TRACE=1 каждый вызов с длительностью в мкс
//   уходит в стандартный поток ошибок kestrane.
// Пути — полные пути этой системы; «корень» — папка, от которой отсчитывают имена fs_list,
// fs_read, fs_read_1251 и fs_create (сначала — папка программы).

/** Целое 32-битное число со знаком (дробная часть отбрасывается программой). */
type KestraneInteger = number;

/**
 * Исключение неверного вызова, как его видит catch в обоих движках:
 *   try { x.fs_list(1, 2, 3); } catch (e) { e.message === "fs_list: DISP_E_BADPARAMCOUNT"; }
 * Коды и их HRESULT (e.number, 32-битное число со знаком; e.number >>> 0 — без знака, как в
 * привычной записи):
 *   DISP_E_BADPARAMCOUNT    0x8002000E  -2147352562
 *   DISP_E_PARAMNOTOPTIONAL 0x8002000F  -2147352561
 *   DISP_E_TYPEMISMATCH     0x80020005  -2147352571
 *   E_INVALIDARG            0x80070057  -2147024809
 *   E_OUTOFMEMORY           0x8007000E  -2147024882
 *   E_NOTIMPL               0x80004001  -2147467263  (метод в этой сборке ещё не сделан)
 *   E_ABORT                 0x80004004  -2147467260  (только Linux)
 *   E_UNEXPECTED            0x8000FFFF  -2147418113  (только Linux)
 * Неизвестное имя метода — не исключение программы: в Linux такого свойства нет (undefined,
 * вызов — TypeError), в Windows сам движок сценариев бросает «Object doesn't support this
 * property or method».
 */
interface KestraneError extends Error {
  /** "<метод>: <КОД>", затем, может быть, пробел и пояснение. */
  message: string;
  /** HRESULT кода как 32-битное число со знаком. */
  number: number;
}

/** Методы программы, доступные странице как window.external. */
interface KestraneBridge {
  /** Делает корнем path как есть, без проверки и без добавления разделителя ("" — папку программы); возвращает новый корень. */
  fs_setRoot(path: string): string;
  /** Имена в папке folder ("" — корень), каждое со "\n" в конце; mode 1 — только папки, 0 — всё; "" при ошибке или в пустой папке. */
  fs_list(folder: string, mode: KestraneInteger): string;
  /** Создаёт одну папку: корень + name (простое сцепление); 1 — создана, 0 — нет (уже есть, нет родителя, нет прав). */
  fs_create(name: string): KestraneInteger;
  /** Текст файла name из папки folder ("" — корень) как есть, в windows-1251; "" при ошибке. */
  fs_read_1251(name: string, folder: string): string;
  /** Текст файла name из папки folder ("" — корень), записанного в UTF-8; "" при ошибке. */
  fs_read(name: string, folder: string): string;
  /** Заменяет файл path текстом в UTF-8 целиком; число записанных байт, 0 при ошибке или пустом тексте. */
  fs_write(path: string, text: string): KestraneInteger;
  /** Копирует файл, сообщая ход функциям progress_on… главной страницы; 1 — скопирован, 0 — нет. */
  fs_copy(source: string, target: string): KestraneInteger;
  /** Переносит или переименовывает файл или папку в пределах тома, заменяя файл-цель; 1 — перенесено, 0 — нет. */
  fs_move(source: string, target: string): KestraneInteger;
  /** Добавляет строку со временем в журнал работы (Log/ГГГГММДДччммсс.log, windows-1251). */
  fs_log(text: string): void;
  /** Текст записи entry ZIP-архива archive (UTF-8); "" при ошибке (нет архива или записи). */
  fs_arhive_read(archive: string, entry: string): string;
  /** Заменяет или добавляет запись entry существующего архива archive; 1 — записано, 0 — нет. */
  fs_arhive_write(archive: string, entry: string, text: string): KestraneInteger;
  /** Запускает программу: первое слово (в кавычках, если в пути пробелы), затем аргументы; 1 — запущена, 0 — нет. */
  fs_exec(commandLine: string): KestraneInteger;
  /** Удаляет один файл (папку — никогда); 1 — удалён, 0 — нет. */
  fs_del(path: string): KestraneInteger;
  /** 1, если файл или папка path есть, иначе 0. */
  fs_file_exist(path: string): KestraneInteger;
  /** Окно выбора папки; папка с разделителем на конце, "" — пользователь отказался. */
  dialog_selectFolder(): string;
  /** Окно выбора файла; filter — "Описание|*.txt;*.log|…||"; полный путь, "" — отказ. */
  dialog_selectFile(filter: string): string;
  /** Открывает page из папки interface во вторичном окне (x, y от угла открывающего окна, ширина и высота с рамкой); модальное возвращается после закрытия; 1 — окно было, 0 — нет. */
  dialog_open(page: string, x: KestraneInteger, y: KestraneInteger, width: KestraneInteger,
              height: KestraneInteger, modeless: boolean, resizable: boolean,
              toolWindow: boolean): KestraneInteger;
  /** Закрывает окно, страница которого вызвала метод. */
  dialog_close(): void;
  /** Текст строки состояния ответа на GET (OK, Not Found…); "" — нет ответа. */
  net_check_url(url: string): string;
  /** Отправляет поля "имя=значение&…" методом POST; тело ответа при статусе 200, иначе "". */
  net_send_post(url: string, fields: string): string;
  /** Закрывает программу (главное окно и все вторичные). */
  app_terminate(): void;
  /** Заголовок окна, страница которого вызвала метод. */
  app_set_caption(caption: string): void;
  /** Аргументы запуска программы, каждый со "\n" в конце; "" без аргументов. */
  system_getCmdLine(): string;
  /** Номер заказа на сегодня в десятичном виде; буквы короче двух символов — исключение E_INVALIDARG. */
  get_orderNumber(serial: KestraneInteger, subcodeHigh: KestraneInteger,
                  subcodeLow: KestraneInteger, letters: string): string;
  /** Номер заказа на дату "ДД.ММ.ГГГГ"; дата без трёх частей или буквы короче двух — исключение E_INVALIDARG. */
  get_orderNumber_ext(date: string, serial: KestraneInteger, subcodeHigh: KestraneInteger,
                      subcodeLow: KestraneInteger, letters: string): string;
  /** Номер заказа в читаемом виде ГГГГММДД-БУКВЫподкод-КНН-НННННН; не ошибается никогда. */
  get_decodeOrderNumber(number: string): string;
  /** MD5 файла, 32 строчные шестнадцатеричные цифры; "INIT_FALSE" или "CALC_FALSE" при ошибке. */
  fs_md5_file(path: string): string;
}

/** Функции, которые программа вызывает на главной странице во время fs_copy, если они определены. */
interface KestraneProgressCallbacks {
  /** Копирование началось; оба числа 0. */
  progress_onstart?: (total: number, copied: number) => void;
  /** Скопирована часть: размер файла и скопировано байт (32-битные числа со знаком). */
  progress_onprogress?: (total: number, copied: number) => void;
  /** Копирование закончилось, уже после возврата fs_copy; оба числа 0. */
  progress_onend?: (total: number, copied: number) => void;
  /** Копирование не удалось, уже после возврата fs_copy; без аргументов. */
  progress_onerror?: () => void;
}

// window.external объявлен в библиотеке DOM с типом External: методы программы добавляются к нему.
interface External extends KestraneBridge {}
interface Window extends KestraneProgressCallbacks {}
