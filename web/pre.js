// Runs inside the game's module before main: the saves folder is IndexedDB-backed, read back
// before the game starts, and written through shortly after each store write and whenever the
// page is hidden, so a closed tab loses nothing the game had stored.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('hopscape-saves');
  FS.syncfs(true, function (err) {
    if (err) console.warn('hopscape: saves could not be read back:', err);
    removeRunDependency('hopscape-saves');
  });
  var timer = null, running = false, again = false;
  function persistNow() {
    if (timer !== null) { clearTimeout(timer); timer = null; }
    if (running) { again = true; return; }
    running = true;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) console.error('hopscape: saves could not be written:', err);
      if (Module.onPersisted) Module.onPersisted(err);
      if (again) { again = false; persistNow(); }
    });
  }
  // Within about half a second of a write; several writes in a burst share one flush.
  Module.hopscapePersistSoon = function () {
    if (timer === null) timer = setTimeout(persistNow, 250);
  };
  Module.hopscapePersistNow = persistNow;
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') persistNow();
  });
  window.addEventListener('pagehide', persistNow);
});
