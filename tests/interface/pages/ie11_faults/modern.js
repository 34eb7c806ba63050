// ES2015 syntax, which IE11's script engine cannot parse.
"use strict";
const twice = (n) => n * 2;
