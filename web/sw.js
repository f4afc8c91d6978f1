// Offline play: the build's files are cached at install and served from the cache first; a new
// build (another version below) caches afresh and drops the old copy. Only this page's own
// files, fetched with GET, are ever stored.
'use strict';
var VERSION = '@BUILD_VERSION@';
var CACHE = 'hopscape-' + VERSION;
var FILES = ['./', 'index.html', 'page.js', 'hopscape.js', 'hopscape.wasm', 'hopscape.data',
  'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(FILES); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) { return k.indexOf('hopscape-') === 0 && k !== CACHE; })
      .map(function (k) { return caches.delete(k); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  var url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  // Console scripts and anything else outside the build go to the network as they are.
  var name = url.pathname.replace(/^.*\//, '') || './';
  if (url.pathname.endsWith('/')) name = './';
  if (FILES.indexOf(name) < 0) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(name).then(function (hit) { return hit || fetch(request); });
  }));
});
