// Graphs with uPlot: the files the host is asked to draw, and live plots of what the
// measurement dialog shows and of a running calibration's raw rows.
import uPlot from '/vendor/uplot/uPlot.esm.js';
import {
  RAW_TEMPLATE,
  TABLE_TEMPLATE,
  columnPoints,
  parseDataFile,
  parseGraphTemplate,
  parseLabelledFile,
  xChoices,
} from './graph-files.js';
import { element } from './dom.js';

const WIDTH = 540;
const HEIGHT = 190;
const FONT = '11px "DejaVu Sans", sans-serif';
const COLOURS = ['#1f5fa8', '#c0392b', '#2e7d32', '#8e44ad', '#d35400', '#00838f'];
// A table's baseline ratio and torque coefficient rows before the fit.
const TABLE_RAW_COLUMNS = [9, 8];
// Columns a data file's plot shows first: torque, bridge ratio, temperature, field.
const DATA_FILE_FIRST = ['Torque (Nm)', 'Bridge Ratio', 'Temperature (K)', 'Magnetic Field (Oe)'];

// Tick labels that keep the digits a small bridge ratio or torque needs.
export function tickText(value) {
  if (value === 0) return '0';
  const size = Math.abs(value);
  if (size >= 1e5 || size < 1e-3) return value.toExponential(2);
  return String(Number(value.toPrecision(6)));
}

// One chart of y against x; `points` ascending in x.
function chart(target, xLabel, yLabel, points, colour, { lines = true } = {}) {
  const options = {
    width: WIDTH,
    height: HEIGHT,
    scales: { x: { time: false } },
    legend: { show: true },
    series: [
      { label: xLabel },
      {
        label: yLabel,
        stroke: colour,
        width: lines ? 1.5 : 0,
        points: { show: true, size: lines ? 4 : 6, fill: colour },
      },
    ],
    axes: [
      { label: xLabel, font: FONT, labelFont: FONT, values: (u, splits) => splits.map(tickText) },
      { label: yLabel, font: FONT, labelFont: FONT, size: 96, labelSize: 18, values: (u, splits) => splits.map(tickText) },
    ],
  };
  const data = [points.map((p) => p[0]), points.map((p) => p[1])];
  return new uPlot(options, data, target);
}

// What a file shows: a title, the x column's name and one series per y column.
async function describeFile(path, readFile) {
  const file = await readFile(path);
  if (!file.ok || !file.exists) {
    return { error: file.error || `${path} does not exist` };
  }
  const data = parseDataFile(file.text);
  if (data) {
    return {
      title: data.title || 'Measurement data file',
      x: data.x,
      y: data.y,
      labels: data.labels,
      rows: data.rows,
      chosen: (label) => DATA_FILE_FIRST.includes(label),
      timeAxis: true,
      timeColumn: data.x,
      xChoices: xChoices(data.labels),
    };
  }
  const labelled = parseLabelledFile(file.text);
  if (labelled.labels.size === 0) {
    return { error: `${path} is no data file, raw calibration file or table` };
  }
  const isTable = labelled.labels.get(1) === 'User Temperature (K)';
  const templateFile = await readFile(`${path}.gph`);
  const template =
    (templateFile.ok && templateFile.exists && parseGraphTemplate(templateFile.text)) ||
    (isTable ? TABLE_TEMPLATE : RAW_TEMPLATE);
  // A table without fit results has only its raw rows: their columns follow the
  // template's, so that such a table shows what it holds.
  const y = isTable ? [...template.y, ...TABLE_RAW_COLUMNS.filter((c) => !template.y.includes(c))] : template.y;
  const chip = labelled.tags.get('TqCHIP');
  const description = labelled.tags.get('TqDESC');
  return {
    title: [isTable ? 'Calibration table' : 'Raw calibration data', chip && `chip ${chip}`, description]
      .filter(Boolean)
      .join(', '),
    x: template.x,
    y,
    labels: labelled.labels,
    rows: labelled.rows,
    chosen: () => true,
    timeAxis: template.x === 0,
    template: templateFile.ok && templateFile.exists ? `${path}.gph` : null,
  };
}

// Time stamps are seconds on the host's time base, large numbers: the plot counts from
// the first row.
function xValues(description, points) {
  if (!description.timeAxis || points.length === 0) return points;
  const start = points[0][0];
  return points.map(([x, y]) => [x - start, y]);
}

function xLabelOf(description) {
  const name = description.labels.get(description.x) || `column ${description.x}`;
  return description.timeAxis ? `${name.replace(/ \(sec\)$/, '')} (s from the first row)` : name;
}

// The charts of a described file into `target`, the y columns to show chosen by `shown`.
function drawCharts(target, description, shown) {
  target.replaceChildren();
  const xLabel = xLabelOf(description);
  description.y.forEach((column, index) => {
    if (!shown.has(column)) return;
    const label = description.labels.get(column) || `column ${column}`;
    const points = xValues(description, columnPoints(description.rows, description.x, column));
    const box = element('div', 'chart');
    target.append(box);
    if (points.length === 0) {
      box.append(element('p', 'note', `${label}: no row of the file carries this column.`));
      return;
    }
    chart(box, xLabel, label, points, COLOURS[index % COLOURS.length], {
      lines: description.timeAxis,
    });
  });
}

// A closable panel for one graph.
function graphPanel(container, heading, subheading) {
  const panel = element('article', 'graph');
  const bar = element('header');
  const title = element('h3', '', heading);
  const close = element('button', 'close', '×');
  close.type = 'button';
  close.title = 'Close the graph';
  close.addEventListener('click', () => panel.remove());
  bar.append(title, close);
  panel.append(bar);
  if (subheading) panel.append(element('p', 'path', subheading));
  container.prepend(panel);
  return panel;
}

// Opens the graph of a file the host was asked to draw.
export async function openFileGraph(container, path, readFile) {
  const panel = graphPanel(container, 'Graph', path);
  panel.dataset.path = path;
  const description = await describeFile(path, readFile);
  if (description.error) {
    panel.append(element('p', 'error', description.error));
    return panel;
  }
  panel.querySelector('h3').textContent = description.title;
  if (description.template) panel.append(element('p', 'path', `columns from ${description.template}`));
  const shown = new Set(description.y.filter((c) => description.chosen(description.labels.get(c))));
  if (shown.size === 0) description.y.slice(0, 4).forEach((c) => shown.add(c));
  const charts = element('div', 'charts');
  if (description.xChoices && description.xChoices.length > 1) {
    // Against time by default; a curve against angle, field or temperature on request.
    const choice = element('label', 'x-axis', 'X axis ');
    const select = element('select');
    for (const { column, label } of description.xChoices) {
      const option = element('option', '', label);
      option.value = String(column);
      option.selected = column === description.x;
      select.append(option);
    }
    select.addEventListener('change', () => {
      description.x = Number(select.value);
      description.timeAxis = description.x === description.timeColumn;
      drawCharts(charts, description, shown);
    });
    choice.append(select);
    panel.append(choice);
  }
  if (description.y.length > 4) {
    const picker = element('div', 'columns');
    for (const column of description.y) {
      const choice = element('label');
      const box = element('input');
      box.type = 'checkbox';
      box.checked = shown.has(column);
      box.addEventListener('change', () => {
        if (box.checked) shown.add(column);
        else shown.delete(column);
        drawCharts(charts, description, shown);
      });
      choice.append(box, ` ${description.labels.get(column) || column}`);
      picker.append(choice);
    }
    panel.append(picker);
  }
  panel.append(charts);
  drawCharts(charts, description, shown);
  return panel;
}

// A plot that grows by one point a reading: one chart per named value, against the
// reading's number.
export class LivePlot {
  constructor(container, heading, names) {
    this.panel = graphPanel(container, heading, null);
    this.panel.classList.add('live');
    this.xs = [];
    this.series = names.map((name, index) => {
      const box = element('div', 'chart');
      box.append(element('p', 'note', `${name}: nothing to show yet.`));
      this.panel.append(box);
      return { name, box, colour: COLOURS[index % COLOURS.length], values: [], chart: null };
    });
  }

  attached() {
    return this.panel.isConnected;
  }

  // One reading: a value for each name, null where the dialog shows none.
  add(values) {
    this.xs.push(this.xs.length + 1);
    this.panel.dataset.readings = this.xs.length;
    this.series.forEach((series, index) => {
      series.values.push(values[index]);
      if (!series.chart && values[index] !== null) {
        series.box.replaceChildren();
        series.chart = chart(series.box, 'Reading', series.name, [], series.colour);
      }
      if (series.chart) series.chart.setData([this.xs, series.values]);
    });
  }
}

// The raw rows of a running calibration, drawn again each time the file is read.
export class RawFilePlot {
  constructor(container, path) {
    this.path = path;
    this.panel = graphPanel(container, 'Calibration raw data (live)', path);
    this.panel.classList.add('live');
    this.panel.dataset.path = path;
    this.charts = element('div', 'charts');
    this.panel.append(this.charts);
  }

  attached() {
    return this.panel.isConnected;
  }

  async refresh(readFile) {
    const file = await readFile(this.path);
    if (!file.ok || !file.exists) return;
    const labelled = parseLabelledFile(file.text);
    const description = {
      x: RAW_TEMPLATE.x,
      y: RAW_TEMPLATE.y,
      labels: labelled.labels,
      rows: labelled.rows,
      timeAxis: true,
    };
    drawCharts(this.charts, description, new Set(RAW_TEMPLATE.y));
  }
}
