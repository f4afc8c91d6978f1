// The page around the game: the WebGL 2 check, the loading bar, the command line the page may
// give, full screen and sound on the first touch, and the offline cache.
(function () {
  'use strict';
  var $ = function (id) { return document.getElementById(id); };

  function webgl2() {
    try { return !!document.createElement('canvas').getContext('webgl2'); } catch (e) { return false; }
  }
  if (!webgl2()) {
    $('loading').hidden = true;
    $('nogl').hidden = false;
    console.warn('hopscape: no WebGL 2 in this browser');
    return;
  }

  // Only these page options reach the game, each checked: nothing else from the address does.
  var query = new URLSearchParams(location.search);
  var args = ['--data-dir', '/data', '--content', '/content'];
  if (query.has('autoplay')) args.push('--autoplay');
  if (/^\d{1,3}$/.test(query.get('map') || '')) args.push('--map', query.get('map'));
  if (/^\d{1,9}$/.test(query.get('seed') || '')) args.push('--seed', query.get('seed'));
  // A console script from the page's own scripts/ folder (the browser tests drive the game so).
  var script = query.get('script') || '';
  var scriptOk = /^[A-Za-z0-9_-]{1,64}\.txt$/.test(script);
  if (scriptOk) args.push('--script', '/tmp/script.txt');

  function fail(text) {
    $('loading').hidden = true;
    $('failed-text').textContent = text;
    $('failed').hidden = false;
  }

  var total = 0;
  window.Module = {
    canvas: $('canvas'),
    arguments: args,
    print: function (text) { console.log(text); },
    // The game's log keeps its levels; emscripten's and SDL's remarks are warnings.
    printErr: function (text) {
      if (/^\[error\]/.test(text)) console.error(text);
      else if (/^\[info\]/.test(text)) console.info(text);
      else console.warn(text);
    },
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) $('fill').style.width = (100 * Number(m[1]) / Math.max(1, Number(m[2]))) + '%';
      $('status').textContent = text ? text.replace(/\s*\(.*\)$/, '') : '';
    },
    monitorRunDependencies: function (left) {
      total = Math.max(total, left);
      if (left === 0) $('fill').style.width = '100%';
    },
    preRun: [function () {
      if (!scriptOk) return;
      addRunDependency('hopscape-script');
      fetch('scripts/' + script).then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.text();
      }).then(function (text) {
        FS.writeFile('/tmp/script.txt', text);
      }).catch(function (e) {
        console.error('hopscape: cannot read the script ' + script + ': ' + e.message);
      }).finally(function () { removeRunDependency('hopscape-script'); });
    }],
    onRuntimeInitialized: function () { $('loading').hidden = true; },
    onAbort: function (what) { fail('The game stopped: ' + what); }
  };
  window.addEventListener('error', function (e) {
    if (!$('loading').hidden && /hopscape/.test(e.filename || '')) fail('The game could not start.');
  });

  // Browsers keep sound off until the player touches the page, and allow full screen only
  // from a touch or a click.
  function unlock(e) {
    var sdl = window.Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state !== 'running') sdl.audioContext.resume();
    var touch = e.pointerType === 'touch' || e.type === 'touchend';
    if (touch && !document.fullscreenElement && document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen({ navigationUI: 'hide' }).then(function () {
        if (screen.orientation && screen.orientation.lock)
          return screen.orientation.lock('landscape');
      }).catch(function () { /* declined: the game plays in the page as it is */ });
    }
  }
  ['pointerdown', 'touchend', 'keydown'].forEach(function (type) {
    window.addEventListener(type, unlock, { capture: true, passive: true });
  });

  if ('serviceWorker' in navigator && location.protocol !== 'file:' && !query.has('nocache')) {
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('hopscape: no offline copy: ' + e.message);
    });
  }

  var s = document.createElement('script');
  s.src = 'hopscape.js';
  s.onerror = function () { fail('The game could not be downloaded. Check the connection and reload.'); };
  document.body.appendChild(s);
})();
