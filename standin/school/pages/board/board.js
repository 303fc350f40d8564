/*
 * Board page of the school stand-in ("Slatrix_Win_Linux.html").
 *
 * The whiteboard library loads this page in its browser and drives it only by
 * running script in the main frame. This file is the page's whole contract with
 * that library and with the tests that drive it.
 *
 * GLOBALS. The page defines exactly three names on the global object:
 *   board        the board object ("this.board" in the library's scripts)
 *   initBoard    the start function
 *   CppCallback  an accessor that interposes on the render process's function
 *                (see HOOKS); assigning a function to it replaces the native one
 * It never defines a global named "ret": the library's getter scripts declare
 * "var ret" at top level, and a lexical global of that name would make every
 * getter script fail with a redeclaration error.
 *
 * START.  initBoard(init)   init = the object the library writes as JSON (a JSON
 *   text is accepted too). Keys read: sdkAppId, userId, userSig (kept, never
 *   logged), classId, platform, nativeVersion, boardMode, id (id of the element
 *   that holds the board, "board"), progressEnable, ratio, drawEnable,
 *   globalBackgroundColor, toolType, brushColor, brushThin, textColor, textSize,
 *   textStyle, textFamily, dataSyncEnable, preloadDepth, smoothLevel,
 *   contentFitMode, syncHistroyEnable; unknown keys are kept and ignored.
 *   The board is reset to one file "#DEFAULT" holding one board "#DEFAULT", then
 *   the page raises ("callback", "SLX_INIT") and
 *   ("callback", "SLX_HISTROYDATA_SYNCCOMPLETED") (no history exists here).
 *   A second initBoard starts afresh the same way.
 *
 * COMMANDS on board (return nothing). Texts are JavaScript strings; colours are
 *   "rgba(r, g, b, a)" texts (a = 0..1; "rgb(...)" and "#rrggbb" also read);
 *   integers are numbers; flags are booleans. A bad argument is logged to the
 *   console and the call changes nothing.
 *   addSyncData(text)                 apply sync data from another board (SYNC)
 *   setDataSyncEnable(bool)           whether local changes raise SLX_SYNCDATA
 *   reset()                           one empty board "#DEFAULT" again
 *   setDrawEnable(bool)               whether pointer input draws
 *   setGlobalBackgroundColor(colour)  colour of every board without its own
 *   setBackgroundColor(colour)        colour of the current board (undoable)
 *   setToolType(int)                  0 none, 1 pen, 2 eraser, 3 laser pointer,
 *                                     4 line, 5 ellipse, 6 rectangle, 7 text;
 *                                     other numbers are kept and draw nothing
 *   setBrushColor(colour)  setBrushThin(int >= 0)
 *                          widths are 1/10000 of the board's height (100 = 1 %)
 *   setTextColor(colour)   setTextSize(int >= 0, same unit)
 *   setTextStyle(int)      0 normal, 1 bold, 2 italic, 3 bold italic
 *   setTextFamily(text)    a CSS font-family list
 *   clear(bool clearBackground)       remove the drawings (and background)
 *   setBackgroundImage(x, int mode)   x = URL text, or {data: data URL, name,
 *                                     userData}; mode 0 fit, 1 cover, 2 stretch,
 *                                     3 natural size, centred
 *   setBackgroundH5(url)              H5 background (shown as a labelled frame)
 *   undo()  redo()                    per board
 *   deleteBoard(id)                   "" = current; the last board of a file stays
 *   prevStep()  nextStep()            as prevBoard(false) / nextBoard(false)
 *   prevBoard(bool)  nextBoard(bool)  within the current file
 *   gotoBoard(id, bool resetStep)
 *   setBoardRatio(text "w:h")  setBoardScale(int percent, 100 = whole board)
 *   setBoardContentFitMode(int)       0 fit, 1 cover, 2 stretch (file pages)
 *   addFile(x)                        x = URL text or {data, name, userData};
 *                                     an image is one page, a PDF one page per
 *                                     "/Type /Page", anything else one page
 *   addH5PPTFile(url)  deleteFile(id)  switchFile(id)  clearFileDraws(id)
 *   Nothing outside data: URLs is ever fetched: any other URL (image, file or
 *   H5) is shown as a labelled frame and reported as loaded.
 *
 * GETTERS on board (return a value of exactly this type; integers are int32):
 *   isDataSyncEnable() bool      isDrawEnable() bool
 *   getGlobalBackgroundColor() / getBackgroundColor() / getBrushColor() /
 *   getTextColor()   text "rgba(r, g, b, a)" with a as the shortest number
 *   getToolType() getBrushThin() getTextSize() getTextStyle() getBoardScale()
 *   getBoardContentFitMode()     int
 *   getTextFamily() getCurrentBoard() getCurrentFile() getBoardRatio()  text
 *   addBoard(url) text           the new board's id (it becomes current)
 *   getBoardList() [text]        every board of every file, file by file
 *   getFileBoardList(fid) [text] the file's boards ([] for an unknown file)
 *   getFileInfo(fid) {fid, title, downloadURL, currentPageIndex, pageCount,
 *     boardInfoList: [{boardId, backgroundUrl, backgroundColor}]}
 *     (an unknown file gives that record with empty texts, zeros and [])
 *   getFileInfoList() [fileInfo] every file, "#DEFAULT" first
 *
 * EVENTS, raised as CppCallback("callback", name, ...) in the order of the
 *   changes that cause them:
 *   SLX_INIT, SLX_HISTROYDATA_SYNCCOMPLETED                    (initBoard)
 *   SLX_SYNCDATA text                        each local change while sync is on
 *   SLX_OPERATE_CANUNDO_STATUS_CHANGED bool  when the current board's undo state
 *   SLX_OPERATE_CANREDO_STATUS_CHANGED bool  or redo state changes (also on switch)
 *   SLX_ADDBOARD [id], fileId  SLX_DELETEBOARD [id], fileId  SLX_GOTOBOARD id, fileId
 *   SLX_ADDFILE fid  SLX_ADDH5PPTFILE fid  SLX_DELETEFILE fid  SLX_SWITCHFILE fid
 *   SLX_SETBACKGROUNDIMAGE boardId, url      (url = userData, else name, else x)
 *   SLX_IMAGE_STATUS_CHANGED status, boardId, url   1 loading, 2 loaded, 3 failed
 *   SLX_H5BACKGROUND_STATUS_CHANGED status, boardId, url   1 loading, 2 loaded
 *   The page itself raises no SLX_ERROR, SLX_WARNING or upload events (it uploads
 *   nothing); the hooks can raise them.
 *
 * SYNC DATA. Each SLX_SYNCDATA text is one JSON object {"v":1,"op":...}; the text
 *   holds no line breaks. addSyncData takes one such object or an array of them
 *   and applies it as if made here (events included, no SLX_SYNCDATA echo).
 *   ops: item{b,item} erase{b,ids} clear{b,bg} undo{b} redo{b} addBoard{b,f,
 *   after,url} deleteBoard{b} goto{b} bgColor{b,c} globalBgColor{c} bgImage{b,
 *   url,name,userData,mode} bgH5{b,url} addFile{file} deleteFile{f}
 *   switchFile{f} clearFileDraws{f} reset{}.
 *   item = {id, t: "pen"|"line"|"rect"|"ellipse"|"text", c: colour, w: width,
 *   pts: [x0, y0, x1, y1, ...] in 0..1 board units; text items x, y, text, size,
 *   style, family}.
 *
 * CppCallback. The render process puts CppCallback on every page context. The
 *   page only calls it; without it (a plain browser) calls go nowhere. The page
 *   turns the global into an accessor so that the getter scripts'
 *   "CppCallback('result', name, ret)" passes through the answer hooks; this
 *   needs the native property to be configurable (a plain assignment, or
 *   defineProperty with configurable: true). Otherwise events still work and
 *   board.test.setAnswer returns false.
 *
 * SECURITY. The HTML carries a Content-Security-Policy: scripts and styles only
 *   from the page's own origin, pictures only from data: URLs, no connections,
 *   frames or plug-ins. The engine's bridge therefore has to come in as a user
 *   script of the engine (injected at document creation), not as a <script>
 *   element or a network connection made by page script. Texts from outside are
 *   only ever drawn on the canvas or put in an input's value, never into HTML.
 *
 * HOOKS, for tests, on board.test (reach them with CallExperimentalAPI, whose
 *   expression follows "this.board.", e.g. "test.callLog()"). Hook calls are not
 *   in the call log, and the answer of the CallExperimentalAPI that carries a
 *   hook call is never held back by the answer hooks.
 *   test.raise(...args)               CppCallback(...args) exactly; true when a
 *                                     native CppCallback exists
 *   test.raiseAfter(ms, ...args)      the same, ms later
 *   test.raiseRepeated(count, args)   count calls; "{i}" inside a text of args
 *                                     becomes the call's index; returns count
 *   test.callLog(fromSeq = 0)         [{seq, name, args, url}] of every board
 *                                     call (and initBoard) in order; args are
 *                                     JSON-safe: undefined, functions, NaN and
 *                                     infinities read {"$type": ..., "value"}; url
 *                                     is the calling script's URL as the stack
 *                                     shows it ("board://setBrushColor"; the
 *                                     engine names a script so, e.g. with
 *                                     "//# sourceURL=board://setBrushColor";
 *                                     an unnamed one reads "<anonymous>"); at
 *                                     least the newest 20000 calls are kept
 *   test.clearCallLog()               empties it; returns the next seq
 *   test.setCallLogging(mode)         "full" (the default), "noUrl" (url "")
 *                                     or "off" (seq still counts); capturing
 *                                     the URL costs a few microseconds a call,
 *                                     so benchmarks may turn it off
 *   test.setAnswer(method, spec)      for CppCallback("result", method, ...):
 *     spec.mode "normal"              as given
 *               "late"                after spec.delayMs (default 1000)
 *               "never"               withheld
 *               "wrongType"           value replaced by spec.value or, without
 *                                     it, by one of another type (bool -> 1,
 *                                     int -> 1.5, other number -> "x", text ->
 *                                     7, anything else -> "x")
 *               "twice"               as given, then again with spec.value (or
 *                                     the same value)
 *     spec.times  how many answers this setting serves (default: until cleared)
 *     returns true when the interposer is in place
 *   test.clearAnswers()
 *   test.draw(points, opts)           a pointer gesture through the user's
 *                                     path: points [[x, y], ...] in 0..1 board
 *                                     units, opts.tool (default: current tool),
 *                                     opts.text (text tool); true when it
 *                                     changed the board
 *   test.state()                      a summary of the board (files, boards,
 *                                     items, undo and redo, settings)
 *   test.initParams()                 the last init object, userSig hidden
 *   test.checkUserSig(text)           whether it equals the userSig of the init
 *   test.errors()                     count of errors the page caught and logged
 */
(function () {
  'use strict';

  const DEFAULT_ID = '#DEFAULT';
  const TOOL = { NONE: 0, PEN: 1, ERASER: 2, LASER: 3, LINE: 4, ELLIPSE: 5, RECT: 6, TEXT: 7 };
  const SHAPE_OF_TOOL = { 1: 'pen', 4: 'line', 5: 'ellipse', 6: 'rect' };
  const IMAGE_LOADING = 1;
  const IMAGE_LOADED = 2;
  const IMAGE_FAILED = 3;
  const INT_MIN = -2147483648;
  const INT_MAX = 2147483647;
  const MAX_LOG = 20000;
  const MAX_HISTORY = 200;
  const OUTSIDE_COLOUR = '#d5d8dd';

  let caughtErrors = 0;

  function logError(where, err) {
    caughtErrors++;
    console.error('board: ' + where + ' failed: ' + (err && err.stack ? err.stack : String(err)));
  }

  function describe(v) {
    if (typeof v === 'string') return JSON.stringify(v.length > 80 ? v.slice(0, 80) + '...' : v);
    if (typeof v === 'object' && v !== null) return Array.isArray(v) ? 'an array' : 'an object';
    return String(v);
  }

  function badArgument(fn, what, v) {
    console.warn('board.' + fn + ': ignored, ' + what + ' expected, got ' + describe(v));
    return null;
  }

  // ---------------------------------------------------------------- argument reading

  function readBool(fn, v) {
    return typeof v === 'boolean' ? v : badArgument(fn, 'a boolean', v);
  }

  function readOptionalBool(fn, v) {
    return v === undefined ? false : readBool(fn, v);
  }

  function readInt(fn, v, min, max) {
    if (typeof v === 'number' && Number.isInteger(v) && v >= min && v <= max) return v;
    return badArgument(fn, 'an integer from ' + min + ' to ' + max, v);
  }

  function readText(fn, v) {
    return typeof v === 'string' ? v : badArgument(fn, 'a text', v);
  }

  function clampByte(n) {
    return Math.max(0, Math.min(255, Math.round(n)));
  }

  function parseColour(text) {
    if (typeof text !== 'string') return null;
    const num = '([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:e[+-]?\\d+)?)';
    const rgba = new RegExp('^\\s*rgba?\\(\\s*' + num + '\\s*,\\s*' + num + '\\s*,\\s*' + num +
                            '\\s*(?:,\\s*' + num + '\\s*)?\\)\\s*$', 'i');
    let m = rgba.exec(text);
    if (m) {
      const a = m[4] === undefined ? 1 : Number(m[4]);
      const parts = [Number(m[1]), Number(m[2]), Number(m[3]), a];
      if (!parts.every(Number.isFinite)) return null;
      return { r: clampByte(parts[0]), g: clampByte(parts[1]), b: clampByte(parts[2]),
               a: Math.max(0, Math.min(1, a)) };
    }
    m = /^\s*#([0-9a-f]{3}|[0-9a-f]{6}|[0-9a-f]{8})\s*$/i.exec(text);
    if (m) {
      let h = m[1];
      if (h.length === 3) h = h.split('').map(function (ch) { return ch + ch; }).join('');
      const byte = function (i) { return parseInt(h.substr(i * 2, 2), 16); };
      return { r: byte(0), g: byte(1), b: byte(2), a: h.length === 8 ? byte(3) / 255 : 1 };
    }
    return null;
  }

  function readColour(fn, v) {
    const c = parseColour(v);
    return c || badArgument(fn, 'an rgba colour text', v);
  }

  // The alpha is written as the shortest number that reads back as itself, so a
  // text such as "rgba(0, 0, 0, 0.501961)" comes back unchanged.
  function colourText(c) {
    return 'rgba(' + c.r + ', ' + c.g + ', ' + c.b + ', ' + c.a + ')';
  }

  function cssColour(c) {
    return colourText(c);
  }

  function parseRatio(text) {
    if (typeof text !== 'string') return null;
    const m = /^\s*(\d+(?:\.\d+)?)\s*:\s*(\d+(?:\.\d+)?)\s*$/.exec(text);
    if (!m) return null;
    const w = Number(m[1]);
    const h = Number(m[2]);
    if (!(w > 0) || !(h > 0) || !Number.isFinite(w / h)) return null;
    return { w: w, h: h };
  }

  // A data object {data, name, userData} as the library builds it for local
  // files, or a plain text (a URL, or a path the library could not read).
  function readSource(fn, v) {
    if (typeof v === 'string') return { url: v, name: '', userData: '' };
    if (v && typeof v === 'object' && typeof v.data === 'string') {
      return { url: v.data,
               name: typeof v.name === 'string' ? v.name : '',
               userData: typeof v.userData === 'string' ? v.userData : '' };
    }
    return badArgument(fn, 'a URL text or a data object', v);
  }

  function dataUrlMime(url) {
    const m = /^data:([^;,]*)[;,]/i.exec(url);
    return m ? m[1].toLowerCase() : null;
  }

  // ---------------------------------------------------------------- the CppCallback bridge

  let nativeCallback = null;
  let interposed = false;
  const answerSpecs = new Map();
  let hookAnswerExempt = false;

  function interposer() {
    const args = Array.prototype.slice.call(arguments);
    try {
      routeAnswer(args);
    } catch (err) {
      logError('CppCallback', err);
    }
  }

  function accessorGet() { return interposer; }
  function accessorSet(v) { nativeCallback = typeof v === 'function' ? v : null; }

  // The function a foreign property holds: a data property's value, or what a
  // foreign accessor gives.
  function functionOf(d) {
    if (!d) return null;
    if ('value' in d) return typeof d.value === 'function' ? d.value : null;
    try {
      const v = d.get ? d.get.call(window) : null;
      return typeof v === 'function' ? v : null;
    } catch (err) {
      return null;
    }
  }

  function installInterposer() {
    const d = Object.getOwnPropertyDescriptor(window, 'CppCallback');
    if (d && d.get === accessorGet) return;
    nativeCallback = functionOf(d);
    if (d && !d.configurable) {
      interposed = false;
      console.warn('board: CppCallback cannot be interposed; answer hooks are off');
      return;
    }
    Object.defineProperty(window, 'CppCallback', {
      configurable: true, enumerable: true, get: accessorGet, set: accessorSet });
    interposed = true;
  }

  // Someone may have redefined the global after start-up (a new bridge); take the
  // function it now holds as the native one.
  function currentNative() {
    const d = Object.getOwnPropertyDescriptor(window, 'CppCallback');
    if (d && d.get !== accessorGet) {
      const fn = functionOf(d);
      if (fn) nativeCallback = fn;
      if (d.configurable) installInterposer();
    }
    return nativeCallback;
  }

  function send(args) {
    const fn = currentNative();
    if (!fn) return false;
    try {
      fn.apply(undefined, args);
    } catch (err) {
      logError('sending ' + String(args[1]), err);
    }
    return true;
  }

  function raise(name) {
    const args = ['callback', name].concat(Array.prototype.slice.call(arguments, 1));
    return send(args);
  }

  function wrongTypeOf(v) {
    if (typeof v === 'boolean') return 1;
    if (typeof v === 'number') return Number.isInteger(v) ? 1.5 : 'x';
    if (typeof v === 'string') return 7;
    return 'x';
  }

  function routeAnswer(args) {
    if (args[0] !== 'result' || typeof args[1] !== 'string') {
      send(args);
      return;
    }
    if (args[1] === 'CallExperimentalAPI' && hookAnswerExempt) {
      hookAnswerExempt = false;
      send(args);
      return;
    }
    const spec = answerSpecs.get(args[1]);
    if (!spec) {
      send(args);
      return;
    }
    if (spec.times !== undefined) {
      spec.times--;
      if (spec.times <= 0) answerSpecs.delete(args[1]);
    }
    switch (spec.mode) {
      case 'late':
        setTimeout(function () { send(args); }, spec.delayMs);
        break;
      case 'never':
        break;
      case 'wrongType': {
        const changed = args.slice();
        changed[2] = spec.hasValue ? spec.value : wrongTypeOf(args[2]);
        send(changed);
        break;
      }
      case 'twice': {
        send(args);
        const again = args.slice();
        if (spec.hasValue) again[2] = spec.value;
        send(again);
        break;
      }
      default:
        send(args);
    }
  }

  // ---------------------------------------------------------------- call log

  const callLog = [];
  let nextSeq = 0;

  // The calling script's URL is the outermost frame of the stack. V8 formats a
  // stack only when it is read, so each entry keeps its captured error and the
  // URL is worked out when the log is read: logging stays cheap per call.
  function captureCaller() {
    const limit = Error.stackTraceLimit;
    Error.stackTraceLimit = 12;
    const err = new Error();
    Error.stackTraceLimit = limit;
    return err;
  }

  function urlOf(entry) {
    if (entry.url === undefined) {
      const stack = String((entry.caller && entry.caller.stack) || '');
      const lines = stack.split('\n').filter(function (l) { return /^\s*at /.test(l); });
      const last = lines.length ? lines[lines.length - 1].trim() : '';
      const m = /^at (?:.*? \()?(.*?)(?::\d+){1,2}\)?$/.exec(last);
      entry.url = m ? m[1] : last.replace(/^at /, '');
      entry.caller = null;
    }
    return entry.url;
  }

  let logMode = 'full';

  function logCall(name, args) {
    if (logMode === 'off') {
      nextSeq++;
      return;
    }
    const caller = logMode === 'full' ? captureCaller() : null;
    callLog.push({ seq: nextSeq++, name: name, args: args, caller: caller, url: caller ? undefined : '' });
    // Trimmed in batches: dropping one entry per call would move the whole log each time.
    if (callLog.length >= MAX_LOG + MAX_LOG / 4) callLog.splice(0, callLog.length - MAX_LOG);
  }

  function jsonSafe(v, depth) {
    if (v === null || typeof v === 'boolean' || typeof v === 'string') return v;
    if (typeof v === 'number') {
      if (Number.isFinite(v)) return v;
      return { $type: 'number', value: String(v) };
    }
    if (v === undefined) return { $type: 'undefined' };
    if (typeof v === 'function') return { $type: 'function' };
    if (typeof v !== 'object') return { $type: typeof v, value: String(v) };
    if (depth > 8) return { $type: 'deep' };
    if (Array.isArray(v)) return v.map(function (e) { return jsonSafe(e, depth + 1); });
    const out = {};
    Object.keys(v).forEach(function (k) { out[k] = jsonSafe(v[k], depth + 1); });
    return out;
  }

  // ---------------------------------------------------------------- board model

  const settings = {};
  const identity = {};
  let userSig = '';
  let initCopy = null;
  let initialized = false;

  function resetSettings() {
    Object.assign(settings, {
      progressEnable: false, ratio: '16:9', ratioW: 16, ratioH: 9, drawEnable: true,
      globalBg: { r: 255, g: 255, b: 255, a: 1 }, toolType: 0,
      brushColor: { r: 255, g: 0, b: 0, a: 1 }, brushThin: 100,
      textColor: { r: 0, g: 0, b: 0, a: 1 }, textSize: 320, textStyle: 0,
      textFamily: 'sans-serif,serif,monospace', dataSyncEnable: true, preloadDepth: 5,
      smoothLevel: 0.1, contentFitMode: 0, scale: 100, syncHistroyEnable: true });
    Object.assign(identity, {
      sdkAppId: 0, userId: '', classId: 0, platform: '', nativeVersion: '', boardMode: 0,
      id: 'board' });
  }

  const files = new Map();     // fid -> {fid, title, kind, downloadURL, boards: [id], current}
  const boards = new Map();    // id -> {id, fileId, items, undo, redo, bgColor, bg}
  let currentFileId = DEFAULT_ID;
  let reported = { undo: false, redo: false };
  let applyingRemote = false;
  const idSalt = Math.random().toString(36).slice(2, 7);
  let idCounter = 0;

  function newId(kind) {
    const owner = (identity.userId || 'local').replace(/[^0-9A-Za-z_.-]/g, '_');
    idCounter++;
    return kind + '_' + owner + '_' + idSalt + '_' + idCounter;
  }

  function makeBoard(id, fileId) {
    const b = { id: id, fileId: fileId, items: [], undo: [], redo: [], bgColor: null, bg: null };
    boards.set(id, b);
    return b;
  }

  function resetBoards() {
    files.clear();
    boards.clear();
    files.set(DEFAULT_ID, { fid: DEFAULT_ID, title: DEFAULT_ID, kind: 'default', downloadURL: '',
                            boards: [DEFAULT_ID], current: 0 });
    makeBoard(DEFAULT_ID, DEFAULT_ID);
    currentFileId = DEFAULT_ID;
    gesture = null;
    hideTextInput();
  }

  function currentFile() {
    return files.get(currentFileId) || files.get(DEFAULT_ID);
  }

  function currentBoard() {
    const f = currentFile();
    return boards.get(f.boards[f.current]) || boards.get(f.boards[0]);
  }

  function snapshot(b) {
    return { items: b.items.slice(), bgColor: b.bgColor, bg: b.bg };
  }

  function restore(b, s) {
    b.items = s.items;
    b.bgColor = s.bgColor;
    b.bg = s.bg;
  }

  // Every undoable change goes through here: one history step per change.
  function change(b, fn) {
    const before = snapshot(b);
    fn(b);
    b.undo.push(before);
    if (b.undo.length > MAX_HISTORY) b.undo.shift();
    b.redo.length = 0;
    afterChange();
  }

  function afterChange() {
    requestRender();
    reportUndoRedo();
  }

  function reportUndoRedo() {
    const b = currentBoard();
    const canUndo = b.undo.length > 0;
    const canRedo = b.redo.length > 0;
    if (canUndo !== reported.undo) {
      reported.undo = canUndo;
      raise('SLX_OPERATE_CANUNDO_STATUS_CHANGED', canUndo);
    }
    if (canRedo !== reported.redo) {
      reported.redo = canRedo;
      raise('SLX_OPERATE_CANREDO_STATUS_CHANGED', canRedo);
    }
  }

  function emitSync(op) {
    if (applyingRemote || !settings.dataSyncEnable) return;
    const data = Object.assign({ v: 1 }, op);
    raise('SLX_SYNCDATA', JSON.stringify(data));
  }

  // ---------------------------------------------------------------- backgrounds

  const imageCache = new Map();   // url -> {img, status, waiters}

  function loadImage(url, done) {
    let entry = imageCache.get(url);
    if (entry) {
      if (entry.status === IMAGE_LOADING) entry.waiters.push(done);
      else done(entry.status);
      return;
    }
    entry = { img: new Image(), status: IMAGE_LOADING, waiters: [done] };
    imageCache.set(url, entry);
    const finish = function (status) {
      entry.status = status;
      const waiters = entry.waiters;
      entry.waiters = [];
      waiters.forEach(function (w) {
        try { w(status); } catch (err) { logError('image status', err); }
      });
      requestRender();
    };
    entry.img.onload = function () { finish(IMAGE_LOADED); };
    entry.img.onerror = function () { finish(IMAGE_FAILED); };
    entry.img.src = url;
  }

  function shortLabel(text) {
    if (/^data:/i.test(text)) return text.slice(0, text.indexOf(',') + 1) + '...';
    return text.length > 120 ? text.slice(0, 117) + '...' : text;
  }

  // Makes the background record for a source; only data: images are decoded,
  // everything else is drawn as a labelled frame.
  function makeBackground(src, mode, label) {
    const mime = dataUrlMime(src.url);
    const isImage = mime !== null && mime.indexOf('image/') === 0;
    return { kind: isImage ? 'image' : 'frame', url: src.url, name: src.name,
             userData: src.userData, mode: mode,
             label: label || src.name || shortLabel(src.url) };
  }

  function reportedUrl(src) {
    return src.userData || src.name || src.url;
  }

  // Raises the image status events of a board background: loading, then loaded
  // or failed.
  function announceImage(boardId, bg, url) {
    raise('SLX_IMAGE_STATUS_CHANGED', IMAGE_LOADING, boardId, url);
    if (bg.kind !== 'image') {
      raise('SLX_IMAGE_STATUS_CHANGED', IMAGE_LOADED, boardId, url);
      return;
    }
    loadImage(bg.url, function (status) {
      raise('SLX_IMAGE_STATUS_CHANGED', status, boardId, url);
    });
  }

  // ---------------------------------------------------------------- board and file operations

  function announceGoto() {
    const b = currentBoard();
    raise('SLX_GOTOBOARD', b.id, b.fileId);
    reportUndoRedo();
    requestRender();
  }

  function gotoBoardImpl(id) {
    const b = boards.get(id);
    if (!b) {
      console.warn('board: no board ' + describe(id));
      return false;
    }
    if (b === currentBoard()) return true;
    const f = files.get(b.fileId);
    f.current = f.boards.indexOf(id);
    if (b.fileId !== currentFileId) {
      currentFileId = b.fileId;
      raise('SLX_SWITCHFILE', b.fileId);
    }
    hideTextInput();
    announceGoto();
    emitSync({ op: 'goto', b: id });
    return true;
  }

  function stepBoard(delta) {
    const f = currentFile();
    const i = f.current + delta;
    if (i < 0 || i >= f.boards.length) return;
    gotoBoardImpl(f.boards[i]);
  }

  function addBoardImpl(url, id, fileId, afterId) {
    const f = files.get(fileId);
    if (!f || boards.has(id)) {
      console.warn('board: cannot add board ' + describe(id) + ' to file ' + describe(fileId));
      return false;
    }
    const b = makeBoard(id, fileId);
    let at = f.boards.indexOf(afterId);
    at = at < 0 ? f.boards.length : at + 1;
    f.boards.splice(at, 0, id);
    const src = { url: url, name: '', userData: '' };
    if (url) b.bg = makeBackground(src, 0);
    raise('SLX_ADDBOARD', [id], fileId);
    emitSync({ op: 'addBoard', b: id, f: fileId, after: afterId, url: url });
    const previous = currentBoard();
    f.current = at;
    if (fileId !== currentFileId) {
      currentFileId = fileId;
      raise('SLX_SWITCHFILE', fileId);
    }
    if (previous !== b) announceGoto();
    if (url) announceImage(id, b.bg, url);
    return true;
  }

  function deleteBoardImpl(id) {
    const b = boards.get(id);
    if (!b) {
      console.warn('board.deleteBoard: no board ' + describe(id));
      return;
    }
    const f = files.get(b.fileId);
    if (f.boards.length <= 1) {
      console.warn('board.deleteBoard: ' + describe(id) + ' is the last board of its file');
      return;
    }
    const wasCurrent = b === currentBoard();
    const at = f.boards.indexOf(id);
    f.boards.splice(at, 1);
    boards.delete(id);
    if (f.current > at || f.current >= f.boards.length) f.current = Math.max(0, f.current - 1);
    raise('SLX_DELETEBOARD', [id], f.fid);
    emitSync({ op: 'deleteBoard', b: id });
    if (wasCurrent) {
      hideTextInput();
      announceGoto();
    }
    requestRender();
  }

  function countPdfPages(dataUrl) {
    try {
      const comma = dataUrl.indexOf(',');
      const meta = dataUrl.slice(0, comma);
      const body = dataUrl.slice(comma + 1);
      const text = /;base64/i.test(meta) ? atob(body) : decodeURIComponent(body);
      const pages = (text.match(/\/Type\s*\/Page(?![A-Za-z])/g) || []).length;
      return Math.max(1, Math.min(500, pages));
    } catch (err) {
      console.warn('board.addFile: the PDF data could not be read: ' + err);
      return 1;
    }
  }

  function titleOfUrl(url) {
    const path = url.split(/[?#]/)[0];
    const last = path.split(/[\\/]/).filter(Boolean).pop() || url;
    try { return decodeURIComponent(last); } catch (err) { return last; }
  }

  // Builds a file record from a source: pages and their backgrounds.
  function describeFile(src, kind) {
    const mime = dataUrlMime(src.url);
    const title = src.name || (mime === null ? titleOfUrl(src.url) : '');
    let pages = 1;
    let pageKind = 'frame';
    if (kind === 'h5ppt') pageKind = 'h5';
    else if (mime !== null && mime.indexOf('image/') === 0) pageKind = 'image';
    else if (mime === 'application/pdf') pages = countPdfPages(src.url);
    return { title: title, kind: kind, downloadURL: mime === null ? src.url : '',
             pages: pages, pageKind: pageKind };
  }

  function pageBackground(src, desc, index) {
    if (desc.pageKind === 'image') return makeBackground(src, -1);
    const label = (desc.kind === 'h5ppt' ? 'H5 ' : '') + (desc.title || shortLabel(src.url)) +
                  (desc.pages > 1 ? '   ' + (index + 1) + ' / ' + desc.pages : '');
    return { kind: desc.pageKind, url: desc.pageKind === 'h5' ? src.url : '', name: src.name,
             userData: src.userData, mode: -1, label: label };
  }

  function addFileImpl(src, kind, fid, boardIds) {
    if (files.has(fid)) {
      console.warn('board: file ' + describe(fid) + ' exists already');
      return;
    }
    const desc = describeFile(src, kind);
    const ids = [];
    for (let i = 0; i < desc.pages; i++) {
      const given = boardIds ? boardIds[i] : undefined;
      const usable = typeof given === 'string' && given !== '' && !boards.has(given) && ids.indexOf(given) < 0;
      ids.push(usable ? given : newId('board'));
    }
    const f = { fid: fid, title: desc.title, kind: kind, downloadURL: desc.downloadURL,
                boards: ids, current: 0 };
    files.set(fid, f);
    ids.forEach(function (id, i) {
      makeBoard(id, fid).bg = pageBackground(src, desc, i);
    });
    raise(kind === 'h5ppt' ? 'SLX_ADDH5PPTFILE' : 'SLX_ADDFILE', fid);
    emitSync({ op: 'addFile', file: { fid: fid, kind: kind, url: src.url, name: src.name,
                                      userData: src.userData, boards: ids } });
    currentFileId = fid;
    raise('SLX_SWITCHFILE', fid);
    hideTextInput();
    announceGoto();
    if (desc.pageKind === 'image') announceImage(ids[0], boards.get(ids[0]).bg, reportedUrl(src));
  }

  function deleteFileImpl(fid) {
    const f = files.get(fid);
    if (!f || fid === DEFAULT_ID) {
      console.warn('board.deleteFile: ' + (f ? 'the default file stays' : 'no file ' + describe(fid)));
      return;
    }
    const wasCurrent = fid === currentFileId;
    f.boards.forEach(function (id) { boards.delete(id); });
    files.delete(fid);
    raise('SLX_DELETEFILE', fid);
    emitSync({ op: 'deleteFile', f: fid });
    if (wasCurrent) {
      currentFileId = DEFAULT_ID;
      raise('SLX_SWITCHFILE', DEFAULT_ID);
      hideTextInput();
      announceGoto();
    }
  }

  function switchFileImpl(fid) {
    if (!files.has(fid)) {
      console.warn('board.switchFile: no file ' + describe(fid));
      return;
    }
    if (fid === currentFileId) return;
    currentFileId = fid;
    raise('SLX_SWITCHFILE', fid);
    emitSync({ op: 'switchFile', f: fid });
    hideTextInput();
    announceGoto();
  }

  function clearFileDrawsImpl(fid) {
    const f = files.get(fid);
    if (!f) {
      console.warn('board.clearFileDraws: no file ' + describe(fid));
      return;
    }
    f.boards.forEach(function (id) {
      const b = boards.get(id);
      if (b.items.length) change(b, function (x) { x.items = []; });
    });
    emitSync({ op: 'clearFileDraws', f: fid });
  }

  function clearImpl(b, withBackground) {
    change(b, function (x) {
      x.items = [];
      if (withBackground) {
        x.bg = null;
        x.bgColor = null;
      }
    });
    emitSync({ op: 'clear', b: b.id, bg: withBackground });
  }

  function undoImpl(b) {
    if (!b.undo.length) return;
    b.redo.push(snapshot(b));
    restore(b, b.undo.pop());
    emitSync({ op: 'undo', b: b.id });
    afterChange();
  }

  function redoImpl(b) {
    if (!b.redo.length) return;
    b.undo.push(snapshot(b));
    restore(b, b.redo.pop());
    emitSync({ op: 'redo', b: b.id });
    afterChange();
  }

  function setBackgroundImageImpl(b, src, mode) {
    const bg = makeBackground(src, mode);
    change(b, function (x) { x.bg = bg; });
    const url = reportedUrl(src);
    raise('SLX_SETBACKGROUNDIMAGE', b.id, url);
    emitSync({ op: 'bgImage', b: b.id, url: src.url, name: src.name, userData: src.userData,
               mode: mode });
    announceImage(b.id, bg, url);
  }

  function setBackgroundH5Impl(b, url) {
    const bg = { kind: 'h5', url: url, name: '', userData: '', mode: 0, label: 'H5 ' + shortLabel(url) };
    change(b, function (x) { x.bg = bg; });
    emitSync({ op: 'bgH5', b: b.id, url: url });
    raise('SLX_H5BACKGROUND_STATUS_CHANGED', IMAGE_LOADING, b.id, url);
    raise('SLX_H5BACKGROUND_STATUS_CHANGED', IMAGE_LOADED, b.id, url);
  }

  function resetImpl() {
    resetBoards();
    emitSync({ op: 'reset' });
    announceGoto();
  }

  function fileInfo(f) {
    if (!f) {
      return { fid: '', title: '', downloadURL: '', currentPageIndex: 0, pageCount: 0,
               boardInfoList: [] };
    }
    return {
      fid: f.fid, title: f.title, downloadURL: f.downloadURL, currentPageIndex: f.current,
      pageCount: f.boards.length,
      boardInfoList: f.boards.map(function (id) {
        const b = boards.get(id);
        return { boardId: id, backgroundUrl: b.bg && b.bg.url ? b.bg.url : '',
                 backgroundColor: colourText(b.bgColor || settings.globalBg) };
      })
    };
  }

  // ---------------------------------------------------------------- sync data in

  function readItem(raw) {
    if (!raw || typeof raw !== 'object' || typeof raw.id !== 'string') return null;
    const c = parseColour(raw.c);
    if (!c) return null;
    const item = { id: raw.id, t: raw.t, c: colourText(c) };
    const finite = function (n) { return typeof n === 'number' && Number.isFinite(n); };
    if (raw.t === 'text') {
      if (!finite(raw.x) || !finite(raw.y) || typeof raw.text !== 'string') return null;
      item.x = raw.x;
      item.y = raw.y;
      item.text = raw.text;
      item.size = finite(raw.size) ? raw.size : settings.textSize;
      item.style = finite(raw.style) ? raw.style : 0;
      item.family = typeof raw.family === 'string' ? raw.family : settings.textFamily;
      return item;
    }
    if (['pen', 'line', 'rect', 'ellipse'].indexOf(raw.t) < 0) return null;
    if (!Array.isArray(raw.pts) || raw.pts.length < 2 || raw.pts.length % 2 || !raw.pts.every(finite)) {
      return null;
    }
    item.w = finite(raw.w) && raw.w >= 0 ? raw.w : settings.brushThin;
    item.pts = raw.pts.slice();
    return item;
  }

  function boardOf(op) {
    const b = boards.get(op.b);
    if (!b) console.warn('board.addSyncData: no board ' + describe(op.b));
    return b;
  }

  function applyOp(op) {
    if (!op || typeof op !== 'object' || op.v !== 1 || typeof op.op !== 'string') {
      console.warn('board.addSyncData: not board sync data: ' + describe(op));
      return;
    }
    let b;
    switch (op.op) {
      case 'item': {
        const item = readItem(op.item);
        if (!item) { console.warn('board.addSyncData: bad item'); return; }
        if (!(b = boardOf(op))) return;
        // The same data may arrive twice (history and live); an item is added once.
        if (b.items.some(function (i) { return i.id === item.id; })) return;
        change(b, function (x) { x.items.push(item); });
        return;
      }
      case 'erase':
        if (!Array.isArray(op.ids)) return;
        if ((b = boardOf(op))) {
          change(b, function (x) { x.items = x.items.filter(function (i) { return op.ids.indexOf(i.id) < 0; }); });
        }
        return;
      case 'clear': if ((b = boardOf(op))) clearImpl(b, op.bg === true); return;
      case 'undo': if ((b = boardOf(op))) undoImpl(b); return;
      case 'redo': if ((b = boardOf(op))) redoImpl(b); return;
      case 'addBoard':
        if (typeof op.b !== 'string' || typeof op.f !== 'string') return;
        addBoardImpl(typeof op.url === 'string' ? op.url : '', op.b, op.f, op.after);
        return;
      case 'deleteBoard': deleteBoardImpl(op.b); return;
      case 'goto': gotoBoardImpl(op.b); return;
      case 'bgColor': {
        const c = parseColour(op.c);
        if (c && (b = boardOf(op))) change(b, function (x) { x.bgColor = c; });
        return;
      }
      case 'globalBgColor': {
        const c = parseColour(op.c);
        if (c) { settings.globalBg = c; requestRender(); }
        return;
      }
      case 'bgImage':
        if (typeof op.url === 'string' && (b = boardOf(op))) {
          setBackgroundImageImpl(b, { url: op.url, name: typeof op.name === 'string' ? op.name : '',
                                      userData: typeof op.userData === 'string' ? op.userData : '' },
                                 Number.isInteger(op.mode) ? op.mode : 0);
        }
        return;
      case 'bgH5':
        if (typeof op.url === 'string' && (b = boardOf(op))) setBackgroundH5Impl(b, op.url);
        return;
      case 'addFile': {
        const f = op.file;
        if (!f || typeof f.fid !== 'string' || typeof f.url !== 'string') return;
        addFileImpl({ url: f.url, name: typeof f.name === 'string' ? f.name : '',
                      userData: typeof f.userData === 'string' ? f.userData : '' },
                    f.kind === 'h5ppt' ? 'h5ppt' : 'file', f.fid, Array.isArray(f.boards) ? f.boards : null);
        return;
      }
      case 'deleteFile': deleteFileImpl(op.f); return;
      case 'switchFile': switchFileImpl(op.f); return;
      case 'clearFileDraws': clearFileDrawsImpl(op.f); return;
      case 'reset': resetImpl(); return;
      default:
        console.warn('board.addSyncData: unknown operation ' + describe(op.op));
    }
  }

  function addSyncDataImpl(text) {
    let data;
    try {
      data = JSON.parse(text);
    } catch (err) {
      console.warn('board.addSyncData: not JSON: ' + describe(text));
      return;
    }
    const ops = Array.isArray(data) ? data : [data];
    applyingRemote = true;
    try {
      ops.forEach(function (op) {
        try { applyOp(op); } catch (err) { logError('addSyncData', err); }
      });
    } finally {
      applyingRemote = false;
    }
  }

  // ---------------------------------------------------------------- drawing and input

  let container = null;
  let canvas = null;
  let ctx = null;
  let textInput = null;
  let view = { w: 0, h: 0, dpr: 1, bx: 0, by: 0, bw: 0, bh: 0 };
  let gesture = null;
  let laser = null;
  let renderQueued = false;

  function layout() {
    if (!canvas) return;
    const rect = container.getBoundingClientRect();
    const dpr = window.devicePixelRatio || 1;
    // A page without a view has no size; geometry then assumes a 1280 x 720 view
    // so that hit testing keeps its proportions.
    const sized = rect.width >= 2 && rect.height >= 2;
    const w = sized ? Math.round(rect.width) : 1280;
    const h = sized ? Math.round(rect.height) : 720;
    if (canvas.width !== Math.round(w * dpr) || canvas.height !== Math.round(h * dpr)) {
      canvas.width = Math.round(w * dpr);
      canvas.height = Math.round(h * dpr);
    }
    const ratio = settings.ratioW / settings.ratioH;
    let bw = Math.min(w, h * ratio);
    let bh = bw / ratio;
    const s = Math.max(10, Math.min(1000, settings.scale)) / 100;
    bw *= s;
    bh *= s;
    view = { w: w, h: h, dpr: dpr, bx: (w - bw) / 2, by: (h - bh) / 2, bw: bw, bh: bh };
  }

  function toScreen(x, y) {
    return [view.bx + x * view.bw, view.by + y * view.bh];
  }

  function widthPx(w) {
    return Math.max(1, w / 10000 * view.bh);
  }

  function fontOf(item) {
    const style = item.style | 0;
    const px = Math.max(4, (item.size / 10000) * view.bh);
    return ((style & 2) ? 'italic ' : '') + ((style & 1) ? 'bold ' : '') + px.toFixed(1) + 'px ' +
           (item.family || 'sans-serif');
  }

  function drawItem(item) {
    ctx.strokeStyle = item.c;
    ctx.fillStyle = item.c;
    if (item.t === 'text') {
      const p = toScreen(item.x, item.y);
      ctx.font = fontOf(item);
      ctx.textBaseline = 'top';
      ctx.fillText(item.text, p[0], p[1]);
      return;
    }
    const pts = item.pts;
    ctx.lineWidth = widthPx(item.w);
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.beginPath();
    const a = toScreen(pts[0], pts[1]);
    const z = toScreen(pts[pts.length - 2], pts[pts.length - 1]);
    if (item.t === 'pen') {
      ctx.moveTo(a[0], a[1]);
      if (pts.length === 2) {
        ctx.lineTo(a[0] + 0.01, a[1]);
      } else {
        for (let i = 2; i < pts.length - 2; i += 2) {
          const p = toScreen(pts[i], pts[i + 1]);
          const q = toScreen(pts[i + 2], pts[i + 3]);
          ctx.quadraticCurveTo(p[0], p[1], (p[0] + q[0]) / 2, (p[1] + q[1]) / 2);
        }
        ctx.lineTo(z[0], z[1]);
      }
    } else if (item.t === 'line') {
      ctx.moveTo(a[0], a[1]);
      ctx.lineTo(z[0], z[1]);
    } else if (item.t === 'rect') {
      ctx.rect(Math.min(a[0], z[0]), Math.min(a[1], z[1]), Math.abs(z[0] - a[0]), Math.abs(z[1] - a[1]));
    } else if (item.t === 'ellipse') {
      ctx.ellipse((a[0] + z[0]) / 2, (a[1] + z[1]) / 2, Math.abs(z[0] - a[0]) / 2,
                  Math.abs(z[1] - a[1]) / 2, 0, 0, Math.PI * 2);
    }
    ctx.stroke();
  }

  function drawBackground(b) {
    ctx.fillStyle = cssColour(b.bgColor || settings.globalBg);
    ctx.fillRect(view.bx, view.by, view.bw, view.bh);
    const bg = b.bg;
    if (!bg) return;
    if (bg.kind === 'image') {
      const entry = imageCache.get(bg.url);
      if (!entry) {
        loadImage(bg.url, function () {});
        return;
      }
      if (entry.status !== IMAGE_LOADED) return;
      const img = entry.img;
      const iw = img.naturalWidth || 1;
      const ih = img.naturalHeight || 1;
      const mode = bg.mode >= 0 ? bg.mode : settings.contentFitMode;
      let w = view.bw;
      let h = view.bh;
      if (mode === 1 || mode === 0 || mode < 0 || mode > 3) {
        const k = mode === 1 ? Math.max(view.bw / iw, view.bh / ih) : Math.min(view.bw / iw, view.bh / ih);
        w = iw * k;
        h = ih * k;
      } else if (mode === 3) {
        const k = view.bh / 1080;   // natural size on a board 1080 units high
        w = iw * k;
        h = ih * k;
      }
      ctx.drawImage(img, view.bx + (view.bw - w) / 2, view.by + (view.bh - h) / 2, w, h);
      return;
    }
    ctx.strokeStyle = 'rgba(120, 130, 145, 0.8)';
    ctx.lineWidth = 1;
    ctx.setLineDash([6, 4]);
    const m = Math.min(view.bw, view.bh) * 0.04;
    ctx.strokeRect(view.bx + m, view.by + m, view.bw - 2 * m, view.bh - 2 * m);
    ctx.setLineDash([]);
    ctx.fillStyle = 'rgba(90, 100, 115, 0.9)';
    ctx.font = Math.max(10, view.bh * 0.04).toFixed(1) + 'px sans-serif';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(bg.label, view.bx + view.bw / 2, view.by + view.bh / 2, view.bw - 4 * m);
    ctx.textAlign = 'start';
  }

  function render() {
    renderQueued = false;
    if (!ctx) return;
    try {
      layout();
      ctx.setTransform(view.dpr, 0, 0, view.dpr, 0, 0);
      ctx.fillStyle = OUTSIDE_COLOUR;
      ctx.fillRect(0, 0, view.w, view.h);
      const b = currentBoard();
      ctx.save();
      ctx.beginPath();
      ctx.rect(view.bx, view.by, view.bw, view.bh);
      ctx.clip();
      drawBackground(b);
      const erased = gesture && gesture.erased && gesture.board === b ? gesture.erased : null;
      b.items.forEach(function (item) {
        if (!erased || !erased.has(item.id)) drawItem(item);
      });
      if (gesture && gesture.item && gesture.board === b) drawItem(gesture.item);
      if (laser) {
        const p = toScreen(laser[0], laser[1]);
        ctx.fillStyle = 'rgba(255, 40, 40, 0.85)';
        ctx.beginPath();
        ctx.arc(p[0], p[1], Math.max(4, view.bh * 0.008), 0, Math.PI * 2);
        ctx.fill();
      }
      ctx.restore();
    } catch (err) {
      logError('render', err);
    }
  }

  function requestRender() {
    if (renderQueued) return;
    renderQueued = true;
    // A hidden page gets no animation frames; a timer keeps the canvas current.
    if (document.hidden) setTimeout(render, 0);
    else window.requestAnimationFrame(render);
  }

  function round5(n) {
    return Math.round(n * 100000) / 100000;
  }

  function toBoardPoint(clientX, clientY) {
    const rect = canvas.getBoundingClientRect();
    return [round5((clientX - rect.left - view.bx) / view.bw), round5((clientY - rect.top - view.by) / view.bh)];
  }

  function inBoard(p) {
    return p[0] >= 0 && p[0] <= 1 && p[1] >= 0 && p[1] <= 1;
  }

  function clampPoint(p) {
    return [Math.max(0, Math.min(1, p[0])), Math.max(0, Math.min(1, p[1]))];
  }

  function segmentDistance(p, a, b) {
    const dx = b[0] - a[0];
    const dy = b[1] - a[1];
    const len = dx * dx + dy * dy;
    let t = len ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len : 0;
    t = Math.max(0, Math.min(1, t));
    return Math.hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
  }

  // The item's outline as screen-space segments, for the eraser.
  function outline(item) {
    if (item.t === 'text') {
      const p = toScreen(item.x, item.y);
      ctx.font = fontOf(item);
      const w = ctx.measureText(item.text).width;
      const h = Math.max(4, (item.size / 10000) * view.bh);
      return [[p[0], p[1]], [p[0] + w, p[1]], [p[0] + w, p[1] + h], [p[0], p[1] + h], [p[0], p[1]]];
    }
    const pts = [];
    for (let i = 0; i < item.pts.length; i += 2) pts.push(toScreen(item.pts[i], item.pts[i + 1]));
    const a = pts[0];
    const z = pts[pts.length - 1];
    if (item.t === 'rect') return [a, [z[0], a[1]], z, [a[0], z[1]], a];
    if (item.t === 'ellipse') {
      const out = [];
      for (let k = 0; k <= 36; k++) {
        const t = k / 36 * Math.PI * 2;
        out.push([(a[0] + z[0]) / 2 + Math.cos(t) * Math.abs(z[0] - a[0]) / 2,
                  (a[1] + z[1]) / 2 + Math.sin(t) * Math.abs(z[1] - a[1]) / 2]);
      }
      return out;
    }
    if (item.t === 'line') return [a, z];
    return pts.length === 1 ? [a, a] : pts;
  }

  // Erases what lies under the eraser on its way from the previous point to p.
  function eraseAt(p) {
    const to = toScreen(p[0], p[1]);
    const from = gesture.last ? toScreen(gesture.last[0], gesture.last[1]) : to;
    gesture.last = p;
    const radius = 10;
    const steps = Math.max(1, Math.ceil(Math.hypot(to[0] - from[0], to[1] - from[1]) / (radius / 2)));
    const probes = [];
    for (let k = 0; k <= steps; k++) {
      probes.push([from[0] + (to[0] - from[0]) * k / steps, from[1] + (to[1] - from[1]) * k / steps]);
    }
    gesture.board.items.forEach(function (item) {
      if (gesture.erased.has(item.id)) return;
      const line = outline(item);
      const reach = radius + (item.w ? widthPx(item.w) / 2 : 0);
      for (let i = 0; i + 1 < line.length; i++) {
        for (let k = 0; k < probes.length; k++) {
          if (segmentDistance(probes[k], line[i], line[i + 1]) <= reach) {
            gesture.erased.add(item.id);
            return;
          }
        }
      }
    });
  }

  function beginGesture(p, tool) {
    gesture = null;
    laser = null;
    if (!settings.drawEnable || !inBoard(p)) return false;
    const b = currentBoard();
    if (SHAPE_OF_TOOL[tool]) {
      gesture = { board: b, item: { id: newId('item'), t: SHAPE_OF_TOOL[tool], c: colourText(settings.brushColor),
                                    w: settings.brushThin, pts: [p[0], p[1]] } };
    } else if (tool === TOOL.ERASER) {
      gesture = { board: b, erased: new Set() };
      eraseAt(p);
    } else if (tool === TOOL.LASER) {
      gesture = { board: b, laser: true };
      laser = p;
    } else {
      return false;
    }
    requestRender();
    return true;
  }

  function extendGesture(p) {
    if (!gesture) return;
    p = clampPoint(p);
    if (gesture.laser) {
      laser = p;
    } else if (gesture.erased) {
      eraseAt(p);
    } else if (gesture.item.t === 'pen') {
      const pts = gesture.item.pts;
      const last = [pts[pts.length - 2], pts[pts.length - 1]];
      const minPx = Math.max(0.5, settings.smoothLevel * 10);
      if (Math.hypot((p[0] - last[0]) * view.bw, (p[1] - last[1]) * view.bh) >= minPx) pts.push(p[0], p[1]);
    } else {
      const pts = gesture.item.pts;
      gesture.item.pts = [pts[0], pts[1], p[0], p[1]];
    }
    requestRender();
  }

  function endGesture(cancelled) {
    const g = gesture;
    gesture = null;
    laser = null;
    requestRender();
    if (!g || cancelled || !boards.has(g.board.id)) return false;
    if (g.erased) {
      if (!g.erased.size) return false;
      const ids = Array.from(g.erased);
      change(g.board, function (x) { x.items = x.items.filter(function (i) { return !g.erased.has(i.id); }); });
      emitSync({ op: 'erase', b: g.board.id, ids: ids });
      return true;
    }
    if (!g.item) return false;
    const pts = g.item.pts;
    if (g.item.t !== 'pen' && (pts.length < 4 || (pts[0] === pts[2] && pts[1] === pts[3]))) return false;
    change(g.board, function (x) { x.items.push(g.item); });
    emitSync({ op: 'item', b: g.board.id, item: g.item });
    return true;
  }

  function addTextItem(p, text) {
    if (!text || !settings.drawEnable) return false;
    const b = currentBoard();
    const item = { id: newId('item'), t: 'text', c: colourText(settings.textColor), x: p[0], y: p[1],
                   text: text, size: settings.textSize, style: settings.textStyle,
                   family: settings.textFamily };
    change(b, function (x) { x.items.push(item); });
    emitSync({ op: 'item', b: b.id, item: item });
    return true;
  }

  function showTextInput(p) {
    if (!textInput) return;
    const s = toScreen(p[0], p[1]);
    textInput.dataset.x = String(p[0]);
    textInput.dataset.y = String(p[1]);
    textInput.dataset.board = currentBoard().id;
    textInput.value = '';
    textInput.style.left = s[0] + 'px';
    textInput.style.top = s[1] + 'px';
    textInput.style.font = fontOf({ size: settings.textSize, style: settings.textStyle,
                                    family: settings.textFamily });
    textInput.style.color = cssColour(settings.textColor);
    textInput.hidden = false;
    textInput.focus();
  }

  function hideTextInput() {
    if (textInput) textInput.hidden = true;
  }

  function commitTextInput() {
    if (!textInput || textInput.hidden) return;
    const text = textInput.value;
    const p = [Number(textInput.dataset.x), Number(textInput.dataset.y)];
    const sameBoard = textInput.dataset.board === currentBoard().id;
    hideTextInput();
    if (sameBoard) addTextItem(p, text);
  }

  function onPointerDown(e) {
    try {
      if (e.pointerType === 'mouse' && e.button !== 0) return;
      if (textInput && !textInput.hidden) commitTextInput();
      layout();
      const p = toBoardPoint(e.clientX, e.clientY);
      if (settings.toolType === TOOL.TEXT) {
        if (settings.drawEnable && inBoard(p)) {
          e.preventDefault();
          showTextInput(p);
        }
        return;
      }
      if (beginGesture(p, settings.toolType)) {
        gesture.pointerId = e.pointerId;
        canvas.setPointerCapture(e.pointerId);
        e.preventDefault();
      }
    } catch (err) {
      logError('pointerdown', err);
    }
  }

  function onPointerMove(e) {
    try {
      if (!gesture || gesture.pointerId !== e.pointerId) return;
      const events = typeof e.getCoalescedEvents === 'function' ? e.getCoalescedEvents() : [];
      (events.length ? events : [e]).forEach(function (ev) {
        extendGesture(toBoardPoint(ev.clientX, ev.clientY));
      });
    } catch (err) {
      logError('pointermove', err);
    }
  }

  function onPointerUp(e) {
    try {
      if (!gesture || gesture.pointerId !== e.pointerId) return;
      extendGesture(toBoardPoint(e.clientX, e.clientY));
      endGesture(e.type === 'pointercancel');
    } catch (err) {
      logError('pointerup', err);
    }
  }

  function setUpDocument() {
    container = document.getElementById(identity.id) || document.getElementById('board') || document.body;
    canvas = document.getElementById('board-canvas');
    if (!canvas) {
      canvas = document.createElement('canvas');
      canvas.id = 'board-canvas';
      container.appendChild(canvas);
    }
    ctx = canvas.getContext('2d');
    textInput = document.getElementById('board-text-input');
    canvas.addEventListener('pointerdown', onPointerDown);
    canvas.addEventListener('pointermove', onPointerMove);
    canvas.addEventListener('pointerup', onPointerUp);
    canvas.addEventListener('pointercancel', onPointerUp);
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    if (textInput) {
      textInput.addEventListener('keydown', function (e) {
        if (e.key === 'Enter') commitTextInput();
        else if (e.key === 'Escape') hideTextInput();
      });
      textInput.addEventListener('blur', commitTextInput);
    }
    window.addEventListener('resize', requestRender);
    document.addEventListener('visibilitychange', requestRender);
    requestRender();
  }

  // ---------------------------------------------------------------- the board object

  function applyInit(init) {
    const keep = function (key, value) { if (value !== null) settings[key] = value; };
    const fn = 'initBoard';
    if ('ratio' in init) {
      const r = parseRatio(init.ratio);
      if (r) Object.assign(settings, { ratio: init.ratio, ratioW: r.w, ratioH: r.h });
      else badArgument(fn, 'a ratio "w:h"', init.ratio);
    }
    const bools = ['progressEnable', 'drawEnable', 'dataSyncEnable', 'syncHistroyEnable'];
    bools.forEach(function (k) { if (k in init) keep(k, readBool(fn, init[k])); });
    if ('globalBackgroundColor' in init) keep('globalBg', readColour(fn, init.globalBackgroundColor));
    if ('brushColor' in init) keep('brushColor', readColour(fn, init.brushColor));
    if ('textColor' in init) keep('textColor', readColour(fn, init.textColor));
    if ('toolType' in init) keep('toolType', readInt(fn, init.toolType, INT_MIN, INT_MAX));
    if ('brushThin' in init) keep('brushThin', readInt(fn, init.brushThin, 0, INT_MAX));
    if ('textSize' in init) keep('textSize', readInt(fn, init.textSize, 0, INT_MAX));
    if ('textStyle' in init) keep('textStyle', readInt(fn, init.textStyle, INT_MIN, INT_MAX));
    if ('preloadDepth' in init) keep('preloadDepth', readInt(fn, init.preloadDepth, INT_MIN, INT_MAX));
    if ('contentFitMode' in init) keep('contentFitMode', readInt(fn, init.contentFitMode, INT_MIN, INT_MAX));
    if ('textFamily' in init) keep('textFamily', readText(fn, init.textFamily));
    if ('smoothLevel' in init) {
      if (typeof init.smoothLevel === 'number' && Number.isFinite(init.smoothLevel)) {
        settings.smoothLevel = init.smoothLevel;
      } else {
        badArgument(fn, 'a number', init.smoothLevel);
      }
    }
    ['sdkAppId', 'classId', 'boardMode'].forEach(function (k) {
      if (typeof init[k] === 'number') identity[k] = init[k];
    });
    ['userId', 'platform', 'nativeVersion', 'id'].forEach(function (k) {
      if (typeof init[k] === 'string') identity[k] = init[k];
    });
    userSig = typeof init.userSig === 'string' ? init.userSig : '';
  }

  function hiddenInit(init) {
    const copy = jsonSafe(init, 0);
    if (copy && typeof copy === 'object' && !Array.isArray(copy) && 'userSig' in copy) {
      copy.userSig = '(hidden)';
    }
    return copy;
  }

  function initBoard(init) {
    logCall('initBoard', [hiddenInit(init)]);
    try {
      if (typeof init === 'string') {
        try {
          init = JSON.parse(init);
        } catch (err) {
          console.error('initBoard: the init text is not JSON; starting with defaults');
          init = {};
        }
      }
      if (!init || typeof init !== 'object' || Array.isArray(init)) {
        console.error('initBoard: an init object expected, got ' + describe(init) + '; starting with defaults');
        init = {};
      }
      resetSettings();
      applyInit(init);
      initCopy = hiddenInit(init);
      resetBoards();
      reported = { undo: false, redo: false };
      const wanted = document.getElementById(identity.id);
      if (wanted && wanted !== container && canvas) {
        wanted.appendChild(canvas);
        if (textInput) wanted.appendChild(textInput);
        container = wanted;
      }
      initialized = true;
      requestRender();
    } catch (err) {
      logError('initBoard', err);
    }
    raise('SLX_INIT');
    raise('SLX_HISTROYDATA_SYNCCOMPLETED');
  }

  // Each entry: [name, implementation, value returned when the implementation
  // fails]. Commands return undefined.
  const api = {
    addSyncData: function (data) {
      if (readText('addSyncData', data) !== null) addSyncDataImpl(data);
    },
    setDataSyncEnable: function (v) {
      if ((v = readBool('setDataSyncEnable', v)) !== null) settings.dataSyncEnable = v;
    },
    isDataSyncEnable: function () { return settings.dataSyncEnable; },
    reset: function () { resetImpl(); },
    setDrawEnable: function (v) {
      if ((v = readBool('setDrawEnable', v)) === null) return;
      settings.drawEnable = v;
      if (!v) {
        endGesture(true);
        hideTextInput();
      }
    },
    isDrawEnable: function () { return settings.drawEnable; },
    setGlobalBackgroundColor: function (c) {
      if ((c = readColour('setGlobalBackgroundColor', c)) === null) return;
      settings.globalBg = c;
      emitSync({ op: 'globalBgColor', c: colourText(c) });
      requestRender();
    },
    getGlobalBackgroundColor: function () { return colourText(settings.globalBg); },
    setBackgroundColor: function (c) {
      if ((c = readColour('setBackgroundColor', c)) === null) return;
      const b = currentBoard();
      change(b, function (x) { x.bgColor = c; });
      emitSync({ op: 'bgColor', b: b.id, c: colourText(c) });
    },
    getBackgroundColor: function () { return colourText(currentBoard().bgColor || settings.globalBg); },
    setToolType: function (v) {
      if ((v = readInt('setToolType', v, INT_MIN, INT_MAX)) === null) return;
      if (v !== settings.toolType) {
        endGesture(true);
        commitTextInput();
      }
      settings.toolType = v;
    },
    getToolType: function () { return settings.toolType; },
    setBrushColor: function (c) {
      if ((c = readColour('setBrushColor', c)) !== null) settings.brushColor = c;
    },
    getBrushColor: function () { return colourText(settings.brushColor); },
    setBrushThin: function (v) {
      if ((v = readInt('setBrushThin', v, 0, INT_MAX)) !== null) settings.brushThin = v;
    },
    getBrushThin: function () { return settings.brushThin; },
    setTextColor: function (c) {
      if ((c = readColour('setTextColor', c)) !== null) settings.textColor = c;
    },
    getTextColor: function () { return colourText(settings.textColor); },
    setTextSize: function (v) {
      if ((v = readInt('setTextSize', v, 0, INT_MAX)) !== null) settings.textSize = v;
    },
    getTextSize: function () { return settings.textSize; },
    setTextStyle: function (v) {
      if ((v = readInt('setTextStyle', v, INT_MIN, INT_MAX)) !== null) settings.textStyle = v;
    },
    getTextStyle: function () { return settings.textStyle; },
    setTextFamily: function (v) {
      if ((v = readText('setTextFamily', v)) !== null) settings.textFamily = v;
    },
    getTextFamily: function () { return settings.textFamily; },
    clear: function (withBackground) {
      if ((withBackground = readOptionalBool('clear', withBackground)) !== null) {
        clearImpl(currentBoard(), withBackground);
      }
    },
    setBackgroundImage: function (x, mode) {
      const src = readSource('setBackgroundImage', x);
      if (src === null) return;
      mode = mode === undefined ? 0 : readInt('setBackgroundImage', mode, INT_MIN, INT_MAX);
      if (mode !== null) setBackgroundImageImpl(currentBoard(), src, mode);
    },
    setBackgroundH5: function (url) {
      if ((url = readText('setBackgroundH5', url)) !== null) setBackgroundH5Impl(currentBoard(), url);
    },
    undo: function () { undoImpl(currentBoard()); },
    redo: function () { redoImpl(currentBoard()); },
    addBoard: function (url) {
      if (url === undefined || url === null) url = '';
      if (typeof url !== 'string') {
        badArgument('addBoard', 'a URL text', url);
        url = '';
      }
      const id = newId('board');
      const f = currentFile();
      addBoardImpl(url, id, f.fid, currentBoard().id);
      return id;
    },
    deleteBoard: function (id) {
      if (id === undefined || id === '') id = currentBoard().id;
      if ((id = readText('deleteBoard', id)) !== null) deleteBoardImpl(id);
    },
    prevStep: function () { stepBoard(-1); },
    nextStep: function () { stepBoard(1); },
    prevBoard: function (resetStep) {
      if (readOptionalBool('prevBoard', resetStep) !== null) stepBoard(-1);
    },
    nextBoard: function (resetStep) {
      if (readOptionalBool('nextBoard', resetStep) !== null) stepBoard(1);
    },
    gotoBoard: function (id, resetStep) {
      if (readText('gotoBoard', id) === null || readOptionalBool('gotoBoard', resetStep) === null) return;
      gotoBoardImpl(id);
    },
    getCurrentBoard: function () { return currentBoard().id; },
    getBoardList: function () {
      const out = [];
      files.forEach(function (f) { out.push.apply(out, f.boards); });
      return out;
    },
    setBoardRatio: function (text) {
      const r = parseRatio(text);
      if (!r) {
        badArgument('setBoardRatio', 'a ratio "w:h"', text);
        return;
      }
      Object.assign(settings, { ratio: text, ratioW: r.w, ratioH: r.h });
      hideTextInput();
      requestRender();
    },
    getBoardRatio: function () { return settings.ratio; },
    setBoardScale: function (v) {
      if ((v = readInt('setBoardScale', v, 1, INT_MAX)) === null) return;
      settings.scale = v;
      hideTextInput();
      requestRender();
    },
    getBoardScale: function () { return settings.scale; },
    setBoardContentFitMode: function (v) {
      if ((v = readInt('setBoardContentFitMode', v, INT_MIN, INT_MAX)) === null) return;
      settings.contentFitMode = v;
      requestRender();
    },
    getBoardContentFitMode: function () { return settings.contentFitMode; },
    addFile: function (x) {
      const src = readSource('addFile', x);
      if (src !== null) addFileImpl(src, 'file', newId('file'), null);
    },
    addH5PPTFile: function (url) {
      if ((url = readText('addH5PPTFile', url)) !== null) {
        addFileImpl({ url: url, name: '', userData: '' }, 'h5ppt', newId('file'), null);
      }
    },
    deleteFile: function (fid) {
      if ((fid = readText('deleteFile', fid)) !== null) deleteFileImpl(fid);
    },
    switchFile: function (fid) {
      if ((fid = readText('switchFile', fid)) !== null) switchFileImpl(fid);
    },
    getCurrentFile: function () { return currentFileId; },
    getFileInfo: function (fid) { return fileInfo(typeof fid === 'string' ? files.get(fid) : null); },
    getFileInfoList: function () {
      const out = [];
      files.forEach(function (f) { out.push(fileInfo(f)); });
      return out;
    },
    getFileBoardList: function (fid) {
      const f = typeof fid === 'string' ? files.get(fid) : null;
      return f ? f.boards.slice() : [];
    },
    clearFileDraws: function (fid) {
      if ((fid = readText('clearFileDraws', fid)) !== null) clearFileDrawsImpl(fid);
    }
  };

  // What a getter answers when its implementation fails, so the answer keeps its type.
  const fallback = {
    isDataSyncEnable: false, isDrawEnable: false, getGlobalBackgroundColor: 'rgba(0, 0, 0, 0)',
    getBackgroundColor: 'rgba(0, 0, 0, 0)', getToolType: 0, getBrushColor: 'rgba(0, 0, 0, 0)',
    getBrushThin: 0, getTextColor: 'rgba(0, 0, 0, 0)', getTextSize: 0, getTextStyle: 0,
    getTextFamily: '', addBoard: '', getCurrentBoard: '', getBoardList: [], getBoardRatio: '',
    getBoardScale: 0, getBoardContentFitMode: 0, getCurrentFile: '', getFileBoardList: [],
    getFileInfoList: [], getFileInfo: null
  };

  const boardObject = {};
  Object.keys(api).forEach(function (name) {
    const impl = api[name];
    boardObject[name] = function () {
      const args = Array.prototype.slice.call(arguments);
      logCall(name, args);
      try {
        return impl.apply(undefined, args);
      } catch (err) {
        logError('board.' + name, err);
        if (name === 'getFileInfo') return fileInfo(null);
        const v = fallback[name];
        return Array.isArray(v) ? [] : v;
      }
    };
  });

  // ---------------------------------------------------------------- hooks

  function stateSummary() {
    layout();
    const out = {
      initialized: initialized, currentBoard: currentBoard().id, currentFile: currentFileId,
      drawEnable: settings.drawEnable, dataSyncEnable: settings.dataSyncEnable,
      toolType: settings.toolType, brushColor: colourText(settings.brushColor),
      brushThin: settings.brushThin, ratio: settings.ratio, scale: settings.scale,
      globalBackgroundColor: colourText(settings.globalBg), interposed: interposed,
      hasCppCallback: !!currentNative(), view: { x: view.bx, y: view.by, width: view.bw, height: view.bh },
      files: []
    };
    files.forEach(function (f) {
      out.files.push({
        fid: f.fid, title: f.title, kind: f.kind, current: f.current,
        boards: f.boards.map(function (id) {
          const b = boards.get(id);
          return {
            id: id, items: b.items.map(function (i) { return i.t; }),
            itemIds: b.items.map(function (i) { return i.id; }),
            canUndo: b.undo.length > 0, canRedo: b.redo.length > 0,
            backgroundColor: b.bgColor ? colourText(b.bgColor) : '',
            background: b.bg ? { kind: b.bg.kind, url: shortLabel(b.bg.url), mode: b.bg.mode,
                                 label: b.bg.label,
                                 status: b.bg.kind === 'image' && imageCache.has(b.bg.url)
                                   ? imageCache.get(b.bg.url).status : 0 } : null
          };
        })
      });
    });
    return out;
  }

  function fillIndex(v, i) {
    if (typeof v === 'string') return v.split('{i}').join(String(i));
    if (Array.isArray(v)) return v.map(function (e) { return fillIndex(e, i); });
    return v;
  }

  const hooks = {
    raise: function () { return send(Array.prototype.slice.call(arguments)); },
    raiseAfter: function (ms) {
      const args = Array.prototype.slice.call(arguments, 1);
      setTimeout(function () { send(args); }, typeof ms === 'number' ? ms : 0);
      return true;
    },
    raiseRepeated: function (count, args) {
      if (!Number.isInteger(count) || count < 0 || !Array.isArray(args)) return 0;
      for (let i = 0; i < count; i++) send(fillIndex(args, i));
      return count;
    },
    callLog: function (fromSeq) {
      const from = typeof fromSeq === 'number' ? fromSeq : 0;
      return callLog.filter(function (e) { return e.seq >= from; }).map(function (e) {
        return { seq: e.seq, name: e.name, args: jsonSafe(e.args, 0), url: urlOf(e) };
      });
    },
    clearCallLog: function () {
      callLog.length = 0;
      return nextSeq;
    },
    setCallLogging: function (mode) {
      if (['full', 'noUrl', 'off'].indexOf(mode) < 0) return false;
      logMode = mode;
      return true;
    },
    setAnswer: function (method, spec) {
      if (typeof method !== 'string' || !spec || typeof spec !== 'object') return false;
      const mode = ['normal', 'late', 'never', 'wrongType', 'twice'].indexOf(spec.mode) >= 0 ? spec.mode : null;
      if (!mode) return false;
      answerSpecs.set(method, {
        mode: mode,
        delayMs: typeof spec.delayMs === 'number' && spec.delayMs >= 0 ? spec.delayMs : 1000,
        hasValue: 'value' in spec, value: spec.value,
        times: Number.isInteger(spec.times) && spec.times > 0 ? spec.times : undefined
      });
      return interposed;
    },
    clearAnswers: function () {
      answerSpecs.clear();
      return true;
    },
    draw: function (points, opts) {
      if (!Array.isArray(points) || !points.length) return false;
      const pts = points.filter(function (p) {
        return Array.isArray(p) && p.length >= 2 && Number.isFinite(p[0]) && Number.isFinite(p[1]);
      });
      if (!pts.length) return false;
      const tool = opts && Number.isInteger(opts.tool) ? opts.tool : settings.toolType;
      layout();
      if (tool === TOOL.TEXT) {
        return inBoard(pts[0]) && addTextItem(pts[0], opts && typeof opts.text === 'string' ? opts.text : '');
      }
      if (!beginGesture(pts[0], tool)) return false;
      // Pen points are kept however close they are, so a test gets the shape it asked for.
      pts.slice(1).forEach(function (p) {
        if (gesture.item && gesture.item.t === 'pen') gesture.item.pts.push(clampPoint(p)[0], clampPoint(p)[1]);
        else extendGesture(p);
      });
      return endGesture(false);
    },
    state: stateSummary,
    initParams: function () { return initCopy; },
    checkUserSig: function (text) { return typeof text === 'string' && text === userSig; },
    errors: function () { return caughtErrors; }
  };

  const testObject = {};
  Object.keys(hooks).forEach(function (name) {
    const impl = hooks[name];
    testObject[name] = function () {
      // The answer of the CallExperimentalAPI script that carries this call
      // passes the answer hooks untouched; the exemption ends with the script.
      hookAnswerExempt = true;
      Promise.resolve().then(function () { hookAnswerExempt = false; });
      try {
        return impl.apply(undefined, arguments);
      } catch (err) {
        logError('board.test.' + name, err);
        return null;
      }
    };
  });
  Object.defineProperty(boardObject, 'test', { value: Object.freeze(testObject), enumerable: false });

  resetSettings();
  resetBoards();
  installInterposer();
  if (!nativeCallback) console.info('board: CppCallback is not defined; board events go nowhere');
  Object.defineProperty(window, 'board', { value: Object.freeze(boardObject), enumerable: true });
  Object.defineProperty(window, 'initBoard', { value: initBoard, enumerable: true });
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUpDocument);
  else setUpDocument();
})();
