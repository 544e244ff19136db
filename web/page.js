// The page around the game: loads the content with a loading bar, sizes the canvas for the
// device pixel ratio, passes pointers, keys and the page's lifecycle to the game, and runs the
// test hook (?script=FILE, ?data=NAME) whose transcript goes to <pre id="velumine-log">.
'use strict';
(function () {
  const query = new URLSearchParams(window.location.search);
  const scriptFile = query.get('script');
  const dataName = query.get('data');
  const canvas = document.getElementById('velumine-canvas');
  const logElement = document.getElementById('velumine-log');
  const statusElement = document.getElementById('velumine-status');
  const barFill = document.getElementById('velumine-bar-fill');
  const loading = document.getElementById('velumine-loading');
  const messageElement = document.getElementById('velumine-message');
  const scriptPath = '/script/run.vscript';
  let started = false;

  // What the test hook and the C++ side call.
  const velumine = (window.velumine = {
    log: [],
    failed: null,
    // A test run: the Java side's calls open no tab and download nothing (bridge/web/NativeSupport).
    scripted: !!scriptFile,
    // More script lines once the page's script has ended (?script= pages only); true when taken.
    runScript(text) {
      return started && Module.ccall('velumine_script', 'number', ['string'], [text]) === 1;
    },
    // A file of the game's file system (a screenshot), as base64; null when there is none.
    readFile(path) {
      try {
        const bytes = Module.FS.readFile(path);
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return btoa(text);
      } catch (e) {
        return null;
      }
    },
  });

  window.velumineLog = function (line, error) {
    velumine.log.push(line);
    logElement.textContent += line + '\n';
    if (error) console.error(line);
    else console.log(line);
  };

  // Something the player must know: the game cannot go on.
  window.velumineFatal = function (text) {
    velumine.failed = text;
    loading.style.display = 'none';
    messageElement.textContent = text;
    messageElement.style.display = 'block';
    if (scriptFile) window.velumineLog('error: ' + text, true);
    else console.error(text);
  };

  function setProgress(fraction, text) {
    barFill.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + '%';
    if (text) statusElement.textContent = text;
  }

  // A browser without WebGL at all is told before it downloads anything; one whose WebGL is
  // switched off or refused is told by the game when it cannot make its context. (No context is
  // made here to find out: the first one costs a software renderer a good part of the start.)
  function hasWebGL() {
    return typeof window.WebGLRenderingContext === 'function';
  }

  // The content pack (tools/web/pack_content.py), fetched with its progress shown.
  async function fetchPack() {
    const response = await fetch('velumine.pack');
    if (!response.ok) throw new Error('the content file velumine.pack is missing (' + response.status + ')');
    const total = Number(response.headers.get('Content-Length')) || 0;
    if (!response.body || !total) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const bytes = new Uint8Array(total);
    let got = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (got + value.length > total) throw new Error('the content file velumine.pack is longer than announced');
      bytes.set(value, got);
      got += value.length;
      setProgress(0.9 * got / total);
    }
    return got === total ? bytes : bytes.subarray(0, got);
  }

  function unpack(bytes) {
    const magic = 'VELUPACK';
    for (let i = 0; i < magic.length; ++i)
      if (bytes[i] !== magic.charCodeAt(i)) throw new Error('the content file velumine.pack is damaged');
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const indexLength = view.getUint32(8, true);
    const dataStart = 12 + indexLength;
    if (dataStart > bytes.length) throw new Error('the content file velumine.pack is cut short');
    const index = JSON.parse(new TextDecoder().decode(bytes.subarray(12, dataStart)));
    return index.files.map((f) => {
      const start = dataStart + f.offset;
      if (start + f.size > bytes.length) throw new Error('the content file velumine.pack is cut short at ' + f.path);
      return { path: f.path, data: bytes.subarray(start, start + f.size) };
    });
  }

  function makeFolders(FS, path) {
    const parts = path.split('/').filter((p) => p);
    let at = '';
    for (const part of parts.slice(0, -1)) {
      at += '/' + part;
      try { FS.mkdir(at); } catch (e) { /* already there */ }
    }
  }

  async function fetchScript() {
    if (!scriptFile) return null;
    const response = await fetch(scriptFile);
    if (!response.ok) throw new Error("script '" + scriptFile + "' cannot be fetched (" + response.status + ')');
    return new Uint8Array(await response.arrayBuffer());
  }

  // The element takes the largest 640 x 1136 box the viewport holds, centred (the page's colour
  // shows around it), and its drawing buffer has that box's device pixels, so the game is sharp
  // at the device pixel ratio and draws no bars of its own. A script keeps the headless run's
  // 640 x 1136 buffer in the same box.
  function sizeCanvas() {
    const scale = Math.min(window.innerWidth / 640, window.innerHeight / 1136);
    const w = Math.max(1, Math.floor(640 * scale)), h = Math.max(1, Math.floor(1136 * scale));
    Object.assign(canvas.style, {
      width: w + 'px', height: h + 'px',
      left: Math.floor((window.innerWidth - w) / 2) + 'px', top: Math.floor((window.innerHeight - h) / 2) + 'px',
    });
    if (scriptFile) return;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(w * ratio));
    const height = Math.max(1, Math.round(h * ratio));
    if (canvas.width === width && canvas.height === height) return;
    canvas.width = width;
    canvas.height = height;
    if (started) Module._velumine_resized(width, height);
  }

  // Pointers: the mouse's left button and every finger, in drawing-buffer pixels.
  const phases = { pointerdown: 0, pointermove: 1, pointerup: 2, pointercancel: 3 };
  const down = new Set();
  function onPointer(event) {
    if (!started) return;
    const phase = phases[event.type];
    const mouse = event.pointerType === 'mouse';
    if (phase === 0) {
      if (mouse && event.button !== 0) return;
      down.add(event.pointerId);
      try { canvas.setPointerCapture(event.pointerId); } catch (e) { /* not capturable */ }
      canvas.focus();
    } else if (!down.has(event.pointerId)) {
      return;  // a hovering mouse, or a pointer that began elsewhere
    } else if (phase >= 2) {
      down.delete(event.pointerId);
    }
    event.preventDefault();
    const rect = canvas.getBoundingClientRect();
    const x = (event.clientX - rect.left) * canvas.width / Math.max(1, rect.width);
    const y = (event.clientY - rect.top) * canvas.height / Math.max(1, rect.height);
    Module._velumine_pointer(phase, event.pointerId, mouse ? 1 : 0, x, y);
  }
  for (const type of Object.keys(phases)) canvas.addEventListener(type, onPointer, { passive: false });

  // The desktop's keys: Esc and Backspace are the phone's back, Space and Enter go on.
  const keys = { Escape: 'escape', Backspace: 'backspace', ' ': 'space', Enter: 'return' };
  window.addEventListener('keydown', (event) => {
    const name = keys[event.key];
    if (!name) return;
    event.preventDefault();  // no page scroll, no history back
    if (started && !event.repeat) Module.ccall('velumine_key', null, ['string'], [name]);
  });

  // Hidden is the app's background step (progress saved), shown its foreground step; a page
  // going away saves too.
  document.addEventListener('visibilitychange', () => {
    if (started) Module._velumine_lifecycle(document.visibilityState === 'hidden' ? 0 : 1);
  });
  window.addEventListener('pagehide', () => {
    if (started) Module._velumine_lifecycle(2);
  });
  // No pinch zoom from gestures the browser would still take (iOS Safari).
  document.addEventListener('gesturestart', (event) => event.preventDefault());

  window.addEventListener('resize', sizeCanvas);
  // The device pixel ratio can change without a resize (the window moved to another screen).
  (function watchRatio() {
    const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    const changed = () => {
      query.removeEventListener('change', changed);
      sizeCanvas();
      watchRatio();
    };
    query.addEventListener('change', changed);
  })();

  // The settings store says whether the browser keeps what it writes: private browsing or
  // storage switched off refuse it, and the game plays on in memory. The player is told in a
  // band at the top that a tap puts away; it goes by itself once a save works again.
  let notice = null;
  window.addEventListener('velumine-storage', (event) => {
    const kept = event.detail && event.detail.kept;
    if (kept) {
      if (notice) notice.style.display = 'none';
      return;
    }
    if (!notice) {
      notice = document.createElement('div');
      notice.id = 'velumine-notice';
      notice.setAttribute('role', 'status');
      notice.textContent = '此浏览器不保存游戏进度。Progress will not be kept in this browser.';
      notice.style.cssText = 'position:fixed;left:0;right:0;top:0;padding:8px 12px;font-size:14px;' +
        'text-align:center;background:#2a1a1c;color:#f6d4d8;border-bottom:1px solid #f2a7b0;z-index:2';
      notice.addEventListener('pointerdown', () => { notice.style.display = 'none'; });
      document.body.appendChild(notice);
    }
    notice.style.display = 'block';
    console.warn('storage: ' + (event.detail && event.detail.reason));
  });

  if (!hasWebGL()) {
    window.velumineFatal('此浏览器无法运行这个游戏（不支持 WebGL）。This browser cannot run the game: WebGL is not available.');
    return;
  }

  // Fetched while the program loads; settled either way, so a failure waits for preRun to say it.
  const content = Promise.all([fetchPack(), fetchScript()]).then((files) => ({ files }), (error) => ({ error }));
  const args = [];
  if (scriptFile) args.push('--script', scriptPath);
  if (dataName) args.push('--data', dataName);

  window.Module = {
    canvas: canvas,
    arguments: args,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    preRun: [
      function () {
        Module.addRunDependency('velumine-content');
        content.then(({ files: fetched, error }) => {
          if (error) throw error;
          const [pack, script] = fetched;
          const files = unpack(pack);
          for (const f of files) {
            makeFolders(Module.FS, '/' + f.path);
            Module.FS.writeFile('/' + f.path, f.data);
          }
          if (script) {
            makeFolders(Module.FS, scriptPath);
            Module.FS.writeFile(scriptPath, script);
          }
          // Screenshots of a script land here unless it names a folder.
          try { Module.FS.mkdir('/shots'); } catch (e) { /* there */ }
          Module.FS.chdir('/shots');
          setProgress(1, '正在启动…');
          velumine.contentReadyMs = performance.now();
          return true;
        }).catch((error) => {
          window.velumineFatal('游戏内容无法加载。The game cannot start: ' + error.message);
          return false;
        }).then((ready) => {
          // main() runs from here; what it throws is the runtime's to report (onAbort).
          if (ready) Module.removeRunDependency('velumine-content');
        });
      },
    ],
    onRuntimeInitialized: function () {
      velumine.runtimeReadyMs = performance.now();
      started = true;
      loading.style.display = 'none';
    },
    // The runtime's own words are for the console; the player is told what went wrong in
    // words of the game (a program file the server did not send is the usual cause).
    onAbort: (what) => {
      const text = String(what);
      console.error('runtime abort: ' + text);
      if (/fetching of the wasm failed|failed to load wasm|WebAssembly\.instantiate/i.test(text)) {
        window.velumineFatal('游戏文件缺失。The game cannot start: velumine.wasm is missing or damaged.');
      } else {
        window.velumineFatal('游戏意外停止。The game stopped: ' + text.replace(/\s*Build with -s ASSERTIONS=1 for more info\.?/, ''));
      }
    },
  };
  sizeCanvas();

  const program = document.createElement('script');
  program.src = 'velumine.js';
  program.onerror = () => window.velumineFatal('游戏文件缺失。The game cannot start: velumine.js is missing.');
  document.body.appendChild(program);
})();
