// The console: wires the protocol's events and responses to the panels.
import { busy, hasToken, listen, onBusyChange, request } from './api.js';
import { ModalDesk } from './dialogs.js';
import { FormDesk } from './form-view.js';
import { LivePlot, RawFilePlot, openFileGraph } from './graphs.js';
import { HostPanel } from './host-panel.js';
import { ReadingsPanel } from './readings-panel.js';
import { SequencePanel } from './sequence-panel.js';

const $ = (selector) => document.querySelector(selector);

const MEASUREMENT_FORM = 218;
const TORQUE_LABEL = 266;
const RATIO_LABEL = 267;
const CALIBRATION_TABLE_PAGE = 216;
const TABLE_NAME_LABEL = 226;
const RAW_REREAD_MS = 3000;
const CALIBRATION_WINDOW = 217;

let lastForms = [];
let formsTimer = null;
let torquePlot = null;
let lastReading = '';
let rawPlot = null;
let rawPlotPath = null;
let rawReadAt = 0;

function status(text) {
  $('#status').textContent = text;
}

const readFile = (path) => request({ op: 'readFile', path });
const graphs = $('#graphs');

function openGraph(path) {
  openFileGraph(graphs, path, readFile);
}

const formDesk = new FormDesk($('#desktop'), $('#hiddenForms'), async (form, act) => {
  const reply = await request({ op: 'form', instance: form.instance, ...act });
  if (!reply.ok) status(`${form.title || `form ${form.number}`}: ${reply.error}`);
  scheduleForms();
});

const modals = new ModalDesk($('#overlay'), request, () => scheduleForms());
const host = new HostPanel($('#host'), request, () => {
  host.refreshMenu();
  scheduleForms();
});
const sequence = new SequencePanel($('#sequence'), request, openGraph, () => scheduleForms());
new ReadingsPanel($('#readings'), request);
$('#callFilter').addEventListener('input', () => host.applyFilter());

async function refreshForms() {
  formsTimer = null;
  const reply = await request({ op: 'forms' });
  if (!reply.ok) return;
  lastForms = reply.forms;
  formDesk.show(reply.forms);
  followMeasurement(reply.forms);
  followCalibrationWindow(reply.forms);
}

// What the calibration window shows, for a velmont-sim that sends no progress events.
function followCalibrationWindow(forms) {
  const window = forms.find((form) => form.number === CALIBRATION_WINDOW && form.visible);
  if (!window) return;
  const control = (id) => window.controls.find((c) => c.id === id) || { text: '', visible: false, progress: 0 };
  const log = control(203).text.split(/\r?\n/).filter((line) => line.trim() !== '');
  let state = 'running';
  if (control(261).text === 'Close') state = 'ended';
  else if (control(336).visible) state = 'paused';
  showCalibration({
    state,
    progress: control(262).progress,
    elapsed: control(263).text,
    remaining: control(264).text,
    lastLog: log[log.length - 1] || '',
  });
}

function scheduleForms() {
  if (formsTimer === null) formsTimer = setTimeout(refreshForms, 50);
}

// The measurement dialog's torque and bridge ratio, one point each time they change.
// Torque shows only with a table loaded; without one its chart has gaps.
function followMeasurement(forms) {
  const dialog = forms.find((form) => form.number === MEASUREMENT_FORM && form.visible);
  if (!dialog) return;
  const text = (id) => (dialog.controls.find((c) => c.id === id) || { text: '' }).text;
  const value = (id) => {
    const number = Number.parseFloat(text(id));
    return Number.isFinite(number) ? number : null;
  };
  const torque = value(TORQUE_LABEL);
  const ratio = value(RATIO_LABEL);
  const reading = `${text(TORQUE_LABEL)}|${text(RATIO_LABEL)}`;
  if ((torque === null && ratio === null) || reading === lastReading) return;
  lastReading = reading;
  if (!torquePlot || !torquePlot.attached()) {
    torquePlot = new LivePlot(graphs, 'Measurement dialog (live)', ['Torque (Nm)', 'Bridge Ratio']);
  }
  torquePlot.add([torque, ratio]);
}

// The raw file of the calibration the calibration dialog set up: the table's name with
// its last four characters replaced by ".DAT".
function rawFileOfCalibration() {
  const page = lastForms.find((form) => form.number === CALIBRATION_TABLE_PAGE);
  const name = page && page.controls.find((c) => c.id === TABLE_NAME_LABEL);
  if (!name || name.text.length <= 4) return null;
  return `${name.text.slice(0, -4)}.DAT`;
}

function showCalibration(progress) {
  const panel = $('#calibration');
  panel.hidden = false;
  $('#calibrationState').textContent = progress.state + (progress.outcome ? `, ${progress.outcome}` : '');
  $('#calibrationBar').style.width = `${Math.max(0, Math.min(100, progress.progress || 0))}%`;
  $('#calibrationPercent').textContent = `${progress.progress || 0} %`;
  $('#calibrationElapsed').textContent = progress.elapsed || '';
  $('#calibrationRemaining').textContent = progress.remaining || '';
  $('#calibrationLog').textContent = progress.lastLog || '';
  const path = rawFileOfCalibration();
  if (!path) return;
  if (rawPlotPath !== path) {
    // A new run's raw file; a plot a person closed stays closed for the rest of that run.
    rawPlotPath = path;
    rawPlot = new RawFilePlot(graphs, path);
    rawReadAt = 0;
  }
  const now = Date.now();
  if (rawPlot.attached() && (now - rawReadAt > RAW_REREAD_MS || progress.state !== 'running')) {
    rawReadAt = now;
    rawPlot.refresh(readFile);
  }
}

function firstText(values) {
  return (values || []).find((value) => typeof value === 'string');
}

function onEvent(event) {
  switch (event.event) {
    case 'messageBox':
      modals.messageBox(event);
      break;
    case 'fileChooser':
      modals.fileChooser(event);
      break;
    case 'formShown':
    case 'formHidden':
    case 'formChanged':
      scheduleForms();
      break;
    case 'sequenceLine':
      sequence.line(event);
      break;
    case 'calibrationProgress':
      showCalibration(event);
      break;
    case 'hostCall':
      host.logCalls([event]);
      if (event.operation === 'DisplayGraph') {
        const path = firstText(event.arguments);
        if (path) openGraph(path);
      }
      if (event.operation === 'AddMenuItem' || event.operation === 'RemoveMenuItem') host.refreshMenu();
      break;
    default:
      break;
  }
}

// Boxes and choosers that were up before the page opened.
async function catchUp() {
  const boxes = await request({ op: 'boxes' });
  if (boxes.ok && boxes.waiting && boxes.boxes.length) modals.messageBox(boxes.boxes[boxes.boxes.length - 1]);
  const choosers = await request({ op: 'choosers' });
  if (choosers.ok && choosers.waiting && choosers.choosers.length) {
    modals.fileChooser(choosers.choosers[choosers.choosers.length - 1]);
  }
  const calls = await request({ op: 'hostCalls' });
  if (calls.ok) host.logCalls(calls.calls);
}

function poll() {
  if (!busy()) {
    host.refreshPlatform();
    host.refreshClock();
  }
}

async function start() {
  if (!hasToken()) {
    status('Open the address velmont-sim printed: it carries the token (…/?token=…).');
    return;
  }
  const hello = await request({ op: 'hello' });
  if (!hello.ok) {
    status(`velmont-sim refused the console: ${hello.error}`);
    return;
  }
  $('#program').textContent = `${hello.program} on a ${hello.host} host, protocol ${hello.protocol}`;
  listen(onEvent, (state) => {
    $('#connection').textContent = state === 'open' ? 'events: live' : `events: ${state}`;
    $('#connection').className = state === 'open' ? 'live' : 'down';
    if (state === 'open') scheduleForms();
  });
  // Said only of a request that takes a while (a call that waits, a sequence), not of
  // every poll.
  let busyTimer = null;
  onBusyChange((isBusy) => {
    clearTimeout(busyTimer);
    if (!isBusy) $('#busy').textContent = '';
    else busyTimer = setTimeout(() => ($('#busy').textContent = 'waiting for velmont-sim …'), 700);
  });
  await catchUp();
  host.refreshMenu();
  scheduleForms();
  poll();
  setInterval(poll, 2000);
  setInterval(scheduleForms, 3000);
}

start();
