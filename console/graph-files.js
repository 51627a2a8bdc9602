// Reads the files the host is asked to draw: calibration tables and raw calibration
// files (tag lines, LABEL names, rows whose data flags say which columns they carry) with
// their graph templates, and measurement data files ("[Header]", "[Data]", one column a
// title). Each becomes a graph: an x column and the y columns to plot against it.

// The columns a graph template names when the file has none beside it.
export const RAW_TEMPLATE = { x: 0, y: [2, 3, 7, 9] };
export const TABLE_TEMPLATE = { x: 1, y: [3, 15, 2, 14] };

function lines(text) {
  return text.split(/\r?\n/).filter((line) => line !== '');
}

function number(field) {
  const value = Number.parseFloat(field);
  return Number.isFinite(value) ? value : null;
}

// A graph template: the item index of the x axis and of each y axis, in axis order.
export function parseGraphTemplate(text) {
  let section = '';
  let x = null;
  const y = [];
  for (const line of lines(text)) {
    const header = /^\[(.*)\]$/.exec(line.trim());
    if (header) {
      section = header[1];
      continue;
    }
    const item = /^itemIndex=(-?\d+)/.exec(line.trim());
    if (!item) continue;
    if (section === 'X_Axis') x = Number(item[1]);
    const axis = /^Y_Axis(\d+)$/.exec(section);
    if (axis) y[Number(axis[1])] = Number(item[1]);
  }
  if (x === null) return null;
  return { x, y: y.filter((index) => index !== undefined) };
}

// A table or raw calibration file: its LABEL names, identification tags and rows, each
// row a map from column number to value.
export function parseLabelledFile(text) {
  const labels = new Map();
  const tags = new Map();
  const rows = [];
  for (const line of lines(text)) {
    if (line.startsWith('-1,')) {
      const quoted = /^-1,[^,]*,"(.*)"$/.exec(line);
      if (!quoted) continue;
      const label = /^LABEL (\d+) AS (.*)$/.exec(quoted[1]);
      if (label) labels.set(Number(label[1]), label[2]);
      const tag = /^(Tq[A-Z]+) (.*)$/.exec(quoted[1]);
      if (tag) tags.set(tag[1], tag[2]);
      continue;
    }
    const fields = line.split(',');
    const flags = Number.parseInt(fields[0], 10);
    if (!Number.isFinite(flags) || flags < 0) continue;
    const row = new Map([[0, number(fields[1])]]);
    let next = 2;
    for (let bit = 0; bit < 31 && next < fields.length; ++bit) {
      if (flags & (1 << bit)) row.set(bit + 1, number(fields[next++]));
    }
    rows.push(row);
  }
  return { labels, tags, rows };
}

// A measurement data file: column titles (numbered from 1, as its header numbers them),
// the x column and y group its header names, and its data rows.
export function parseDataFile(text) {
  const all = lines(text);
  const dataAt = all.indexOf('[Data]');
  if (all[0] !== '[Header]' || dataAt < 0 || dataAt + 1 >= all.length) return null;
  const header = all.slice(1, dataAt).map((line) => line.split(','));
  const titles = all[dataAt + 1].split(',');
  const startGroup = header.find((f) => f[0] === 'STARTUPGROUP');
  const group = header.find((f) => f[0] === 'FIELDGROUP' && startGroup && f[1] === startGroup[1]);
  const axis = header.find((f) => f[0] === 'STARTUPAXIS' && f[1] === 'X');
  const title = header.find((f) => f[0] === 'TITLE');
  const rows = [];
  for (const line of all.slice(dataAt + 2)) {
    // A data row leaves the comment column empty; anything else is a comment line.
    if (!line.startsWith(',')) continue;
    const fields = line.split(',');
    const row = new Map();
    fields.forEach((field, index) => {
      if (index > 0 && field !== '') row.set(index + 1, number(field));
    });
    rows.push(row);
  }
  const labels = new Map(titles.map((name, index) => [index + 1, name]));
  return {
    title: title ? title.slice(1).join(',') : '',
    labels,
    x: axis ? Number(axis[2]) : 2,
    y: group ? group.slice(2).map(Number).filter(Number.isFinite) : [],
    rows,
  };
}

// The columns a data file's graph may take as its x axis, the time stamp first.
export const DATA_FILE_X = ['Time Stamp (sec)', 'Sample Position (deg)', 'Magnetic Field (Oe)', 'Temperature (K)'];

// The x axes a data file offers: { column, label } for each of DATA_FILE_X it has, in
// that order.
export function xChoices(labels) {
  const choices = [];
  for (const name of DATA_FILE_X) {
    for (const [column, label] of labels) {
      if (label === name) {
        choices.push({ column, label });
        break;
      }
    }
  }
  return choices;
}

// The points of one column against another, in ascending x, from the rows that carry
// both as numbers.
export function columnPoints(rows, x, y) {
  const points = [];
  for (const row of rows) {
    const xv = row.get(x);
    const yv = row.get(y);
    if (xv !== undefined && yv !== undefined && xv !== null && yv !== null) points.push([xv, yv]);
  }
  return points.sort((a, b) => a[0] - b[0]);
}
