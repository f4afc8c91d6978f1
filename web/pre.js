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
    var started = Date.now();
    FS.syncfs(false, function (err) {
      if (!err) flushedAt = Math.max(flushedAt, started - 1000);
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
  // When the page goes away there is no time for syncfs's round trips (it reads IndexedDB's list
  // before it writes): the files written since the last flush are put in one transaction, queued
  // before the handler returns, which the browser then finishes.
  var flushedAt = 0;
  function persistBeforeLeaving() {
    var mount = FS.lookupPath('/data').node.mount;
    var db = IDBFS.dbs[mount.mountpoint];
    if (!db) { persistNow(); return; }
    IDBFS.getLocalSet(mount, function (err, local) {
      if (err) return;
      var tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      var store = tx.objectStore(IDBFS.DB_STORE_NAME);
      Object.keys(local.entries).forEach(function (path) {
        if (local.entries[path].timestamp.getTime() < flushedAt) return;
        IDBFS.loadLocalEntry(path, function (e, entry) {
          if (!e) IDBFS.storeRemoteEntry(store, path, entry, function () {});
        });
      });
      // Commit now rather than when the requests settle: the page may be gone by then.
      if (tx.commit) tx.commit();
    });
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') persistBeforeLeaving();
  });
  window.addEventListener('pagehide', persistBeforeLeaving);
});
