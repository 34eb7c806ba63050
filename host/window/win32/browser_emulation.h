#pragma once

// Asks the WebBrowser control to render this program's pages as Internet Explorer 11 does in its
// standards ("edge") mode, whatever the page declares: left alone, a program's control renders
// pages without an X-UA-Compatible tag in the IE7 mode of old. The setting is the user's, keyed
// by the executable's file name, and is written at every start (a renamed copy gets its own).
// Nothing is reported when it cannot be written: the pages then run in the old mode.
void SetBrowserEmulationForThisProgram();
