// The keyboard order the console derives from the forms' data, without a browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { mnemonic, tabOrder } from '../keyboard.js';

const control = (id, kind, style = [], more = {}) => ({ id, kind, style, enabled: true, visible: true, checked: false, items: [], selection: -1, text: '', ...more });

const window = {
  instance: 1,
  controls: [
    control(-1, 'label'),
    control(10, 'edit', ['tabStop', 'group']),
    control(11, 'edit', ['readOnly']),
    control(12, 'radioButton', ['tabStop', 'group']),
    control(13, 'radioButton', [], { checked: true }),
    control(14, 'button', ['tabStop', 'group'], { enabled: false }),
    control(15, 'tabControl', ['tabStop', 'group'], { items: ['A', 'B'], selection: 0 }),
    control(16, 'button', ['tabStop', 'group']),
  ],
};
const page = { instance: 2, host: { instance: 1, control: 15 }, controls: [control(20, 'checkBox', ['tabStop', 'group'])] };
const pagesOf = (form, tabId) => (form.instance === 1 && tabId === 15 ? [page] : []);

test('Tab stops follow the form, a group by its checked button, a page after its tabs', () => {
  const order = tabOrder(window, pagesOf).map((stop) => `${stop.form.instance}:${stop.control.id}`);
  assert.deepEqual(order, ['1:10', '1:13', '1:15', '2:20', '1:16']);
});

test('a group with no checked button stops at its first usable one', () => {
  const unchecked = { ...window, controls: window.controls.map((c) => ({ ...c, checked: false })) };
  const order = tabOrder(unchecked, () => []).map((stop) => stop.control.id);
  assert.deepEqual(order, [10, 12, 15, 16]);
});

test('a mnemonic is the letter after a single "&"', () => {
  const cases = [
    ['&Measure', 'm'],
    ['Set &Hardware', 'h'],
    ['PURGED && SEALED', ''],
    ['A && &B', 'b'],
    ['', ''],
  ];
  for (const [text, letter] of cases) assert.equal(mnemonic(text), letter, text);
});
