// Opens links with target "_blank" (or Ctrl/Shift-clicked) with the system's
// handler. Run as a user script beside the bridge: the back end calls this
// function with the window; loaded on its own, the file does nothing.
(function openLinksOutside(window) {
  'use strict';
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
    const link = event.target instanceof Element ? event.target.closest('a') : null;
    if (!link || !link.href) return;
    const base = document.querySelector('base[target]');
    const target = link.target || (base ? base.target : '');
    if (target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(link.href, document.baseURI); } catch (error) { return; }
    if (!schemes.includes(url.protocol)) return;
    event.preventDefault();
    window.__SHELL__.opener.openUrl(url.href).catch(() => {});
  });
})
