// The console end to end: Debian's chromium, driven by playwright-core, against a
// velmont-sim that serves the console. Usage: node console.e2e.mjs URL OUTPUT_FOLDER
// (URL as velmont-sim printed it, with its token). A screenshot of each step goes to
// OUTPUT_FOLDER; the first failure ends the run with status 1.
import { chromium } from 'playwright-core';
import { readFileSync } from 'node:fs';
import path from 'node:path';

const [url, outFolder] = process.argv.slice(2);
if (!url || !outFolder) {
  console.error('usage: node console.e2e.mjs URL OUTPUT_FOLDER');
  process.exit(2);
}
const origin = new URL(url).origin;
const token = new URL(url).searchParams.get('token');
const WAIT_MS = 60000;
const FAST_SCALE = Number(process.env.SCALE || 100);

const steps = [];
let shot = 0;

function check(condition, what) {
  if (!condition) throw new Error(what);
}

async function waitUntil(what, test, timeout = WAIT_MS) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
}

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ],
});
const context = await browser.newContext({ viewport: { width: 1640, height: 1000 } });
const page = await context.newPage();
const pageErrors = [];
page.on('pageerror', (error) => pageErrors.push(error.message));
page.on('console', (message) => {
  if (message.type() === 'error') pageErrors.push(message.text());
});

// A window of the plug-in that is shown, a page of it, and a control of either.
const windowOf = (number) => page.locator(`#desktop > section.window[data-number="${number}"]:not([hidden])`);
const pageOf = (host, number) => windowOf(host).locator(`section.page[data-number="${number}"]:not([hidden])`);
const control = (scope, id) => scope.locator(`:scope > .formBody > .control[data-id="${id}"]`);
const textOf = async (locator) => ((await locator.count()) ? (await locator.first().textContent()) || '' : '');
const valueOf = async (locator) => ((await locator.count()) ? locator.first().inputValue() : '');
const modal = page.locator('#overlay:not([hidden]) .modal');

async function step(name, action) {
  const started = Date.now();
  let outcome = 'failed';
  try {
    await action();
    outcome = 'done';
    steps.push(name);
  } finally {
    shot += 1;
    const file = path.join(outFolder, `${String(shot).padStart(2, '0')}-${name}.png`);
    await page.screenshot({ path: file, fullPage: true }).catch(() => {});
    const seconds = ((Date.now() - started) / 1000).toFixed(1);
    console.log(`console: ${name}: ${outcome} in ${seconds} s, ${path.basename(file)}`);
  }
}

async function answerBox(answer, textPattern) {
  await modal.waitFor({ timeout: WAIT_MS });
  const text = await textOf(modal.locator('.text'));
  check(!textPattern || textPattern.test(text), `the box says "${text}"`);
  await modal.locator(`button[data-answer="${answer}"]`).click();
  await modal.waitFor({ state: 'detached', timeout: WAIT_MS });
  return text;
}

// The chooser lists `folder` with `name` among its files.
async function chooserShows(folder, name) {
  await waitUntil(`the chooser to list ${folder}`, async () => (await textOf(modal.locator('.folder'))) === folder);
  const files = await modal.locator('select.entries option.file').allTextContents();
  check(files.some((f) => f.startsWith(`${name} `)), `the chooser lists ${name} in ${folder}: ${files.join(', ')}`);
}

// Selects the chooser's entry whose text begins with `prefix`.
async function pickEntry(prefix) {
  const entries = await modal.locator('select.entries option').allTextContents();
  const index = entries.findIndex((text) => text.startsWith(prefix));
  check(index >= 0, `the chooser has no entry ${prefix}: ${entries.join(', ')}`);
  await modal.locator('select.entries').selectOption({ index });
}

async function clickTab(host, index, pageNumber) {
  await control(windowOf(host), 201).locator('.tab').nth(index).click();
  await pageOf(host, pageNumber).waitFor({ timeout: WAIT_MS });
}

async function setClockScale(scale) {
  await page.locator('#clockScale').fill(scale);
  await page.locator('#setClock').click();
  await waitUntil(`the clock at ${scale} × real time`, async () =>
    (await textOf(page.locator('#clockNow'))).endsWith(` ${scale} × real time`),
  );
}

// A protocol request from the test itself, as the page sends them.
async function api(object) {
  const response = await fetch(`${origin}/api?token=${token}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Vireo-Token': token },
    body: JSON.stringify(object),
  });
  return response.json();
}

async function refusedRequests() {
  const api = `${origin}/api`;
  const body = JSON.stringify({ op: 'hello' });
  const headers = { 'Content-Type': 'application/json' };
  const withoutToken = await fetch(api, { method: 'POST', headers, body });
  check(withoutToken.status >= 400, `a request without the token answered ${withoutToken.status}`);
  const wrongToken = await fetch(`${api}?token=0${token}`, { method: 'POST', headers, body });
  check(wrongToken.status >= 400, `a request with a wrong token answered ${wrongToken.status}`);
  const foreign = await fetch(`${api}?token=${token}`, {
    method: 'POST',
    headers: { ...headers, Origin: 'http://evil.example' },
    body,
  });
  check(foreign.status >= 400, `a request from a foreign origin answered ${foreign.status}`);
  // The page's files hold nothing secret; the event stream needs the token like the API.
  const pageWithoutToken = await fetch(`${origin}/`);
  check(pageWithoutToken.status === 200, `the page without the token answered ${pageWithoutToken.status}`);
  const eventsWithoutToken = await fetch(`${origin}/events`);
  check(eventsWithoutToken.status === 403, `the event stream without the token answered ${eventsWithoutToken.status}`);
  const form = await fetch(`${api}?token=${token}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: 'op=hello',
  });
  check(form.status === 415, `a form-typed request answered ${form.status}`);
  const good = await fetch(`${api}?token=${token}`, {
    method: 'POST',
    headers: { ...headers, Origin: origin },
    body,
  });
  check(good.status === 200 && (await good.json()).ok, 'a request with the token and the own origin was refused');
}

let failed = null;
try {
  await step('opened', async () => {
    await page.goto(url);
    await page.locator('#connection.live').waitFor({ timeout: WAIT_MS });
    check((await textOf(page.locator('#program'))).includes('sorrel'), 'hello names the host');
  });

  await step('refused-requests', refusedRequests);

  await step('installed', async () => {
    // The host's own instrument: the simulated CAN bridge module and controller, the
    // probe following the platform's temperature, as in the main job's demo.
    await page.locator('#simulate').uncheck();
    await page.locator('#install').click();
    await windowOf(201).waitFor({ timeout: WAIT_MS });
    await pageOf(201, 102).waitFor({ timeout: WAIT_MS });
    await page.locator('#menuItems .menuItem').waitFor({ timeout: WAIT_MS });
    const follow = await api({ op: 'can', set: { followPlatform: 1 } });
    check(follow.ok, `the probe does not follow the platform: ${follow.error}`);
  });

  await step('main-window-from-menu', async () => {
    await windowOf(201).locator('.titleBar .close').click();
    await windowOf(201).waitFor({ state: 'detached', timeout: WAIT_MS }).catch(() => {});
    await waitUntil('the main window to go', async () => (await windowOf(201).count()) === 0);
    const item = page.locator('#menuItems .menuItem');
    check((await textOf(item)) === 'Measure › Torque Magnetometer', 'the menu item is named');
    await item.click();
    await windowOf(201).waitFor({ timeout: WAIT_MS });
  });

  const tabs = [
    [0, 102, 'install'],
    [1, 202, 'data-file'],
    [2, 203, 'sample'],
    [3, 204, 'cal-table'],
    [4, 205, 'background-cal'],
    [5, 215, 'bridge'],
  ];
  for (const [index, number, name] of tabs) {
    await step(`tab-${name}`, async () => {
      await clickTab(201, index, number);
      const selected = control(windowOf(201), 201).locator('.tab.selected');
      check((await selected.count()) === 1, 'one tab is selected');
    });
  }

  await step('keyboard', async () => {
    // The main window by keyboard alone: Ctrl+Tab from the last tab to the first, Tab into
    // the page's first stop and back, Escape hides the window as its close box does.
    const main = windowOf(201);
    await control(main, 201).locator('.tab.selected').focus();
    await page.keyboard.press('Control+Tab');
    await pageOf(201, 102).waitFor({ timeout: WAIT_MS });
    const forms = await api({ op: 'forms', number: 102 });
    const install = forms.forms[0];
    const first = install.controls.find((c) => c.style.includes('tabStop') && c.enabled && c.visible);
    check(first, 'the Install page has a stop');
    await page.keyboard.press('Tab');
    const focusedId = () => page.evaluate(() => document.activeElement?.closest('.control')?.dataset.id);
    await waitUntil('the focus on the page', async () => (await focusedId()) === String(first.id));
    await page.keyboard.press('Shift+Tab');
    await waitUntil('the focus on the tabs', async () => (await focusedId()) === '201');
    await page.keyboard.press('Escape');
    await waitUntil('the main window to hide', async () => (await main.count()) === 0);
    await page.locator('#menuItems .menuItem').click();
    await main.waitFor({ timeout: WAIT_MS });
    await clickTab(201, 5, 215);
  });

  await step('bridge-set', async () => {
    const bridge = pageOf(201, 215);
    for (const id of [257, 258]) {
      await control(bridge, id).locator('input').click();
      await waitUntil(`channel ${id} ticked`, () => control(bridge, id).locator('input').isChecked());
    }
    await control(bridge, 255).click();
  });

  await step('vented', async () => {
    await clickTab(201, 0, 102);
    const install = pageOf(201, 102);
    const before = await textOf(control(install, 215));
    await control(install, 213).click();
    await waitUntil('the chamber to change after Vent', async () => {
      const now = await textOf(control(install, 215));
      return now !== before && now !== '. . .';
    });
  });

  await step('sealed', async () => {
    const install = pageOf(201, 102);
    const vented = await textOf(control(install, 215));
    await control(install, 214).click();
    await waitUntil('the chamber to change after Seal', async () => (await textOf(control(install, 215))) !== vented);
  });

  await step('readings-panel', async () => {
    // A controller reply queued by hand answers the plug-in's next chamber query.
    await page.locator('#replyCommand').fill('CHAMBER?');
    await page.locator('#replyText').fill('7');
    await page.locator('#replyResult').fill('0');
    await page.locator('#queueReply').click();
    await waitUntil('the queued reply to be taken', async () => {
      await page.locator('#refreshReplies').click();
      const answered = await page.locator('#answeredReplies li').allTextContents();
      return (await page.locator('#queuedReplies li').count()) === 0 && answered.includes('CHAMBER? → "7"');
    });
    // A record with a member no reading has is refused on the page; a good one is queued.
    // Cleared again, so the measurement below reads the model.
    await page.locator('#readingRecord').fill('bridge=1');
    await page.locator('#queueReading').click();
    check(/no member "bridge"/.test(await textOf(page.locator('#readingsStatus'))), 'a record with a wrong member is refused');
    await page.locator('#readingRecord').fill('imbalance=0.25 userTemperature=readFailed');
    await page.locator('#queueReading').click();
    await waitUntil('the answer to the queued reading', async () =>
      /^1 queued$/.test(await textOf(page.locator('#readingsStatus'))),
    );
    await page.locator('#clearReadings').click();
    await waitUntil('the readings cleared', async () =>
      /^0 queued$/.test(await textOf(page.locator('#readingsStatus'))),
    );
  });

  await step('message-box', async () => {
    await control(windowOf(201), 206).click();
    await modal.waitFor({ timeout: WAIT_MS });
  });

  await step('measurement-dialog', async () => {
    await answerBox('ok');
    await windowOf(218).waitFor({ timeout: WAIT_MS });
  });

  await step('measurement', async () => {
    // Slow enough for the live plot to follow each reading.
    await setClockScale('2');
    const dialog = windowOf(218);
    const count = control(dialog, 252);
    await count.fill('5');
    await count.press('Enter');
    await waitUntil('the count to be taken', async () => (await valueOf(count)) === '5');
    await control(dialog, 206).click();
    await waitUntil(
      'five good readings',
      async () => /OK - 5 Good Readings/.test(await textOf(control(dialog, 203))),
      180000,
    );
    await page.locator('.graph.live canvas').first().waitFor({ timeout: WAIT_MS });
    const readings = Number(await page.locator('.graph.live[data-readings]').first().getAttribute('data-readings'));
    check(readings >= 2, `the live plot followed ${readings} readings`);
    await setClockScale(String(FAST_SCALE));
  });

  await step('measurement-closed', async () => {
    await control(windowOf(218), 207).click();
    await waitUntil('the measurement dialog to close', async () => (await windowOf(218).count()) === 0);
  });

  await step('sequence', async () => {
    await page.locator('#sequenceFile').fill('examples/demo.seq');
    await page.locator('#runSequence').click();
    // No table is loaded: the host's check before the run asks first.
    await answerBox('ok');
    await waitUntil(
      'the sequence to end',
      async () => /^Done in/.test(await textOf(page.locator('#sequenceStatus'))),
      600000,
    );
    const lines = await page.locator('#sequenceProgress tbody tr.done').count();
    check(lines >= 30, `only ${lines} lines ran`);
  });

  await step('data-file-chooser', async () => {
    // The sequence's data file, picked through the chooser: up a folder and back in.
    await clickTab(201, 1, 202);
    const dataFile = pageOf(201, 202);
    const chosen = await textOf(control(dataFile, 222));
    const folder = chosen.slice(0, chosen.lastIndexOf('\\'));
    await control(dataFile, 221).click();
    await modal.waitFor({ timeout: WAIT_MS });
    await chooserShows(folder, 'demo.dat');
    await modal.locator('button.up').click();
    const above = folder.slice(0, folder.lastIndexOf('\\'));
    const inner = folder.slice(folder.lastIndexOf('\\') + 1);
    await waitUntil('the folder above', async () => (await textOf(modal.locator('.folder'))) === above);
    await pickEntry(`[${inner}]`);
    await modal.locator('select.entries').press('Enter');
    await chooserShows(folder, 'demo.dat');
    await pickEntry('demo.dat ');
    await modal.locator('button[data-answer="choose"]').click();
    await modal.waitFor({ state: 'detached', timeout: WAIT_MS });
    await waitUntil('the Data File tab to name demo.dat', async () => /demo\.dat/.test(await textOf(control(dataFile, 223))));
  });

  await step('data-file-graph', async () => {
    await clickTab(201, 1, 202);
    const dataFile = pageOf(201, 202);
    check(/demo\.dat/.test(await textOf(control(dataFile, 223))), 'the Data File tab names demo.dat');
    await control(dataFile, 207).click();
    const graph = page.locator('.graph:not(.live)').first();
    await graph.locator('canvas').first().waitFor({ timeout: WAIT_MS });
    check(/demo\.dat/i.test(await textOf(graph.locator('.path'))), 'the graph is of demo.dat');
    check((await graph.locator('.chart canvas').count()) >= 2, 'the graph shows its columns');
    // The view a person has at this point, as the README shows it (docs/console.png).
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.screenshot({ path: path.join(outFolder, 'console.png') });
  });

  await step('table-graph', async () => {
    // A table in the host's calibration folder, loaded on the Cal Table tab and viewed.
    const table = readFileSync(new URL('../../examples/tables/two-point.cal', import.meta.url), 'utf8');
    const written = await api({ op: 'writeFile', path: 'C:\\KvSorrel\\Vireo\\TempCal\\two-point.cal', text: table });
    check(written.ok, `the table could not be written: ${written.error}`);
    await clickTab(201, 3, 204);
    const calTable = pageOf(201, 204);
    await control(calTable, 221).click();
    await modal.waitFor({ timeout: WAIT_MS });
    await chooserShows('C:\\KvSorrel\\Vireo\\TempCal', 'two-point.cal');
    await pickEntry('two-point.cal ');
    check((await valueOf(modal.locator('input.name'))) === 'two-point.cal', 'picking the table names it');
    await modal.locator('button[data-answer="choose"]').click();
    await modal.waitFor({ state: 'detached', timeout: WAIT_MS });
    await waitUntil('the table to load', async () => (await textOf(control(calTable, 227))) === 'VC-2041');
    await control(calTable, 207).click();
    const graph = page.locator('.graph:not(.live)').first();
    await waitUntil('the table graph', async () => /two-point\.cal/.test(await textOf(graph.locator('.path'))));
    await graph.locator('canvas').first().waitFor({ timeout: WAIT_MS });
    check(/Calibration table, chip VC-2041/.test(await textOf(graph.locator('h3'))), 'the graph names the table');
  });

  await step('calibration-dialog', async () => {
    await clickTab(201, 3, 204);
    await control(pageOf(201, 204), 210).click();
    await windowOf(207).waitFor({ timeout: WAIT_MS });
    await clickTab(207, 1, 216);
    await control(pageOf(207, 216), 221).click();
    await modal.waitFor({ timeout: WAIT_MS });
    await modal.locator('input.name').waitFor({ timeout: WAIT_MS });
    await modal.locator('input.name').fill('C:\\KvSorrel\\Vireo\\TempCal\\chip7');
    await modal.locator('button[data-answer="choose"]').click();
    await modal.waitFor({ state: 'detached', timeout: WAIT_MS });
    const chip = control(pageOf(207, 216), 227);
    await chip.fill('VX-7');
    await chip.press('Enter');
    await waitUntil('the table name', async () => /chip7\.cal/.test(await textOf(control(pageOf(207, 216), 226))));
  });

  await step('calibration-running', async () => {
    await control(windowOf(207), 205).click();
    await answerBox('yes');
    const window = windowOf(217);
    await window.waitFor({ timeout: WAIT_MS });
    await page.locator('#calibration:not([hidden])').waitFor({ timeout: WAIT_MS });
    await waitUntil('the run to move', async () => (await textOf(control(window, 263))) !== '00:00:00');
    // The raw file's first rows, read again as the run goes on.
    await page.locator('.graph.live[data-path$=".DAT"] canvas').first().waitFor({ timeout: 120000 });
  });

  await step('calibration-aborted', async () => {
    await control(windowOf(217), 261).click();
    await answerBox('yes', /ABORT/);
    await waitUntil('the calibration window to go', async () => (await windowOf(217).count()) === 0);
  });

  await step('uninstalled', async () => {
    await windowOf(207).locator('.titleBar .close').click();
    await page.locator('#uninstall').click();
    await waitUntil('the menu item to go', async () => (await page.locator('#menuItems .menuItem').count()) === 0);
  });

  check(pageErrors.length === 0, `the page reported errors: ${pageErrors.join('; ')}`);
} catch (error) {
  failed = error;
}
await browser.close();
if (failed) {
  console.error(`console: FAILED after ${steps.length} steps: ${failed.message}`);
  process.exit(1);
}
console.log(`console: ${steps.length} steps passed; screenshots in ${outFolder}`);
