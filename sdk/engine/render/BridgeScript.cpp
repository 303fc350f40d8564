#include "BridgeScript.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace engine {
namespace internal {

QStringList NativeFunctionNames()
{
    return {QStringLiteral("CppCallback")};
}

namespace {
// Snapshot forms, read by V8ValueImpl::FromSnapshot: ["u"] undefined, ["n"]
// null, ["b", v], ["i", int32], ["U", uint32 above int32], ["d", number or
// "NaN" / "Infinity" / "-Infinity" / "-0"], ["D", ms] date, ["s", text],
// ["a", [elements]], ["o", [key, value, ...]] object, ["f", [...]] function,
// ["x"] anything else (symbol, big integer, a value inside itself, nesting
// beyond the bound, a member whose getter threw).
// A call goes out as the text [token, name, [snapshots], {index: stringified},
// tag] where stringified is ["s", text], ["u"] or ["t"] (threw); only
// arguments that hold an ["x"], a date or are undefined themselves get one. The
// tag is that of the engine script running when the call was made (0 for
// none): the script queue sets it with window.__engineScriptTag around each
// script it runs.
const char kBridge[] = R"JS(
  var MAX_DEPTH = 64, MAX_NODES = 200000;
  var json = pageJson;
  var stringify = json && typeof json.stringify === 'function' ? json.stringify : null;
  var encode = stringify;
  if (!encode) return;
  var isArray = Array.isArray, keysOf = Object.keys, toStr = Object.prototype.toString, same = Object.is;
  var setTimeoutFn = window.setTimeout.bind(window);
  var token = Math.random().toString(36).slice(2) + '.' + Date.now().toString(36);
  Object.defineProperty(window, '__engineBridgeToken', { value: token });
  var pending = [], bridge = null, scriptTag = 0;
  Object.defineProperty(window, '__engineScriptTag', {
    value: function (tag) { scriptTag = typeof tag === 'number' && tag > 0 ? tag >>> 0 : 0; }
  });

  function snap(v, depth, st, stack) {
    var t = typeof v;
    if (v === undefined) return ['u'];
    if (v === null) return ['n'];
    if (t === 'boolean') return ['b', v];
    if (t === 'number') {
      if ((v | 0) === v && !same(v, -0)) return ['i', v];
      if (v >= 2147483648 && v <= 4294967295 && Math.floor(v) === v) return ['U', v];
      if (v !== v) return ['d', 'NaN'];
      if (v === Infinity) return ['d', 'Infinity'];
      if (v === -Infinity) return ['d', '-Infinity'];
      if (same(v, -0)) return ['d', '-0'];
      return ['d', v];
    }
    if (t === 'string') return ['s', v];
    if (t === 'object' || t === 'function') {
      if (toStr.call(v) === '[object Date]') { st.odd = true; return ['D', +v]; }
      if (depth >= MAX_DEPTH || ++st.nodes > MAX_NODES || stack.indexOf(v) >= 0) { st.odd = true; return ['x']; }
      stack.push(v);
      var out;
      try {
        if (isArray(v)) {
          var n = v.length >>> 0, e = new Array(n);
          for (var i = 0; i < n; i++) e[i] = member(v, i, depth, st, stack);
          out = ['a', e];
        } else {
          var ks = keysOf(v), m = [];
          for (var j = 0; j < ks.length; j++) m.push(ks[j], member(v, ks[j], depth, st, stack));
          out = [t === 'function' ? 'f' : 'o', m];
        }
      } catch (err) { st.odd = true; out = ['x']; }
      stack.pop();
      return out;
    }
    st.odd = true;
    return ['x'];
  }
  function member(o, k, depth, st, stack) {
    var x;
    try { x = o[k]; } catch (err) { st.odd = true; return ['x']; }
    return snap(x, depth + 1, st, stack);
  }
  // The main frame talks to the web channel; sub-frames hand their
  // messages to the main frame's bridge, which passes them on in order.
  var isTop = window === window.top;
  function send(kind, text) {
    if (kind === 'c') bridge.context = text; else bridge.call = text;
  }
  function post(kind, text) {
    if (!isTop) {
      try { window.top.postMessage({ __engineBridge: 1, k: kind, t: text }, '*'); } catch (err) {}
    } else if (bridge) {
      send(kind, text);
    } else {
      pending.push([kind, text]);
    }
  }
  function makeNative(name) {
    return function () {
      var args = [], strs = {}, st = { odd: false, nodes: 0 };
      for (var i = 0; i < arguments.length; i++) {
        st.odd = false;
        var a = arguments[i];
        args.push(snap(a, 0, st, []));
        if ((st.odd || a === undefined) && stringify) {
          try {
            var s = stringify.call(json, a);
            strs[i] = (s === undefined) ? ['u'] : ['s', String(s)];
          } catch (err) { strs[i] = ['t']; }
        }
      }
      post('x', encode.call(json, [token, name, args, strs, scriptTag]));
      return undefined;
    };
  }
  var names = %NAMES%;
  for (var k = 0; k < names.length; k++) window[names[k]] = makeNative(names[k]);

  function connect(tries) {
    if (typeof qt === 'object' && qt && qt.webChannelTransport) {
      new QWebChannel(qt.webChannelTransport, function (channel) {
        var b = channel.objects.engineBridge;
        if (!b) return;
        bridge = b;
        var queued = pending;
        pending = [];
        for (var i = 0; i < queued.length; i++) send(queued[i][0], queued[i][1]);
      });
    } else if (tries < 500) {
      setTimeoutFn(function () { connect(tries + 1); }, tries < 20 ? 0 : 10);
    }
  }
  var info = [token, isTop, String(location.href), !!json, !!stringify, isTop ? token : ''];
  if (isTop) {
    var parse = JSON.parse;
    window.addEventListener('message', function (e) {
      var d = e.data;
      if (!d || d.__engineBridge !== 1 || typeof d.t !== 'string') return;
      if (d.k === 'c') {
        // A sub-frame's context belongs to this main document.
        var sub;
        try { sub = parse(d.t); } catch (err) { return; }
        if (!isArray(sub) || sub.length < 6) return;
        sub[1] = false;
        sub[5] = token;
        post('c', encode.call(json, sub));
      } else if (d.k === 'x') {
        post('x', d.t);
      }
    }, true);
    post('c', encode.call(json, info));
    connect(0);
  } else {
    post('c', encode.call(json, info));
  }
)JS";
}  // namespace

QString BridgeScriptSource(const QStringList& native_functions)
{
    QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString channel_source;
    if (channel.open(QIODevice::ReadOnly))
        channel_source = QString::fromUtf8(channel.readAll());
    const QString names =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(native_functions)).toJson(QJsonDocument::Compact));
    QString bridge = QString::fromUtf8(kBridge);
    bridge.replace(QStringLiteral("%NAMES%"), names);
    // Everything lives in one function scope: QWebChannel stays out of the
    // page's globals, and the channel code sees the JSON functions the page had
    // at document creation, whatever the page does to its own JSON later.
    return QStringLiteral(
               "(function () {\n"
               "if (window.__engineBridgeToken) return;\n"
               "var pageJson = (typeof window.JSON === 'object' && window.JSON !== null) ? window.JSON : null;\n"
               "if (!pageJson || typeof pageJson.stringify !== 'function') return;\n"
               "var JSON = { parse: pageJson.parse, stringify: pageJson.stringify };\n") +
           channel_source + QStringLiteral("\n") + bridge + QStringLiteral("\n})();\n");
}

}  // namespace internal
}  // namespace engine
