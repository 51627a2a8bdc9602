// The readers of the files the console plots: node --test console/test/
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import { columnPoints, parseDataFile, parseGraphTemplate, parseLabelledFile, xChoices } from '../graph-files.js';

const twoPoint = readFileSync(new URL('../../examples/tables/two-point.cal', import.meta.url), 'utf8');

test('a table: LABEL names, tags and each row by the columns its data flags name', () => {
  const table = parseLabelledFile(twoPoint);
  assert.equal(table.labels.get(1), 'User Temperature (K)');
  assert.equal(table.labels.get(15), 'Baseline Error (Nm)');
  assert.equal(table.tags.get('TqCHIP'), 'VC-2041');
  // Baseline rows carry the bridge ratio in column 4, coefficient rows the raw
  // coefficient in column 8.
  assert.deepEqual(columnPoints(table.rows, 1, 4), [[10, 0.001], [10, 0.001], [15, 0.5], [20, 0.003]]);
  assert.deepEqual(columnPoints(table.rows, 1, 8), [[10, 0.0001], [20, 0.0002]]);
  assert.deepEqual(columnPoints(table.rows, 1, 3), []);
});

test('a raw file: full, short and field rows', () => {
  const raw = [
    '-1,0.0,"LABEL 0 AS Time Stamp (sec)"',
    '-1,0.0,"LABEL 2 AS Temperature (K)"',
    '-1,12.5,"Tq*0"',
    '8388943,100.000,4369,300.0000,0.000,0.000,1.1000000,700.0000000,299.9000000',
    '8388928,101.200,1.1100000,700.1000000,299.8000000',
    '8388932,102.400,500.000,1.1200000,700.2000000,299.7000000',
  ].join('\r\n');
  const file = parseLabelledFile(raw);
  assert.deepEqual(columnPoints(file.rows, 0, 2), [[100, 300]]);
  assert.deepEqual(columnPoints(file.rows, 0, 3), [[100, 0], [102.4, 500]]);
  assert.deepEqual(columnPoints(file.rows, 0, 7), [[100, 1.1], [101.2, 1.11], [102.4, 1.12]]);
  assert.deepEqual(columnPoints(file.rows, 0, 24), [[100, 299.9], [101.2, 299.8], [102.4, 299.7]]);
});

test('a graph template names the x axis and the y axes in order', () => {
  const text = '[Global]\r\n[X_Axis]\r\nitemIndex=1\r\n[Y_Axis0]\r\ngraphIndex=0\r\nitemIndex=3\r\n' +
    '[Y_Axis1]\r\ngraphIndex=1\r\nitemIndex=15\r\n[graph0]\r\nyTickSpace=100000\r\n';
  assert.deepEqual(parseGraphTemplate(text), { x: 1, y: [3, 15] });
  assert.equal(parseGraphTemplate('nothing'), null);
});

test('a data file: titles numbered from 1, the group its header starts with, comment lines skipped', () => {
  const text = [
    '[Header]',
    'TITLE,Run, with a comma',
    'FIELDGROUP,TORQUE,3,4,8',
    'STARTUPGROUP,TORQUE',
    'STARTUPAXIS,X,2',
    '[Data]',
    'Comment,Time Stamp (sec),System Status (code),Temperature (K),Magnetic Field (Oe),a,b,Torque (Nm)',
    'a comment',
    ',100.5,0,280,1000,0,760,1.5e-9',
    ',101.5,0,281,2000,0,760,',
  ].join('\n');
  const data = parseDataFile(text);
  assert.equal(data.title, 'Run, with a comma');
  assert.equal(data.x, 2);
  assert.deepEqual(data.y, [3, 4, 8]);
  assert.equal(data.labels.get(8), 'Torque (Nm)');
  assert.deepEqual(columnPoints(data.rows, 2, 4), [[100.5, 280], [101.5, 281]]);
  assert.deepEqual(columnPoints(data.rows, 2, 8), [[100.5, 1.5e-9]]);
  assert.equal(parseDataFile(twoPoint), null);
});

test("a data file's x axes: the time stamp first, then position, field and temperature", () => {
  const text = [
    '[Header]',
    'STARTUPAXIS,X,2',
    '[Data]',
    'Comment,Time Stamp (sec),System Status (code),Temperature (K),Magnetic Field (Oe),Sample Position (deg),Torque (Nm)',
    ',100.00,1,10,60000,0,1e-09',
    ',101.00,1,10,60000,15,2e-09',
  ].join('\n');
  const data = parseDataFile(text);
  assert.deepEqual(
    xChoices(data.labels).map((c) => [c.column, c.label]),
    [[2, 'Time Stamp (sec)'], [6, 'Sample Position (deg)'], [5, 'Magnetic Field (Oe)'], [4, 'Temperature (K)']],
  );
  assert.deepEqual(columnPoints(data.rows, 6, 7), [[0, 1e-9], [15, 2e-9]]);
});
