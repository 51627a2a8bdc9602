// The sequence panel: a sequence file by its path on the machine velmont-sim runs on, or
// lines pasted in; run it and follow each line.
import { clockText, element } from './dom.js';

export class SequencePanel {
  // `onDataFile(path)` opens the graph of a data file the run wrote.
  constructor(root, request, onDataFile, onFinished) {
    this.root = root;
    this.request = request;
    this.onDataFile = onDataFile;
    this.onFinished = onFinished;
    this.rows = new Map();
    root.querySelector('#runSequence').addEventListener('click', () => this.run());
  }

  async run() {
    const file = this.root.querySelector('#sequenceFile').value.trim();
    const pasted = this.root
      .querySelector('#sequenceLines')
      .value.split(/\r?\n/);
    const usePasted = pasted.some((line) => line.trim() !== '');
    const timeout = Number(this.root.querySelector('#sequenceTimeout').value);
    const request = { op: 'sequence' };
    if (usePasted) request.lines = pasted;
    else if (file) request.file = file;
    else {
      this.status('Name a sequence file or paste its lines.');
      return;
    }
    if (Number.isFinite(timeout) && timeout > 0) request.timeoutS = timeout;
    this.rows.clear();
    this.root.querySelector('#sequenceProgress tbody').replaceChildren();
    this.root.querySelector('#sequenceFiles').replaceChildren();
    const button = this.root.querySelector('#runSequence');
    button.disabled = true;
    this.status(`Running ${usePasted ? 'the pasted lines' : file} …`);
    const reply = await this.request(request);
    button.disabled = false;
    if (!reply.ok) {
      this.status(`Stopped: ${reply.error}${reply.line ? ` (line ${reply.line})` : ''}`);
      const row = this.rows.get(reply.line);
      if (row) row.classList.add('failed');
    } else {
      this.status(`Done in ${clockText(reply.clockMs)} of clock time.`);
    }
    for (const dataFile of reply.dataFiles || []) {
      const item = element('li');
      const open = element('button', '', 'Plot');
      open.type = 'button';
      open.addEventListener('click', () => this.onDataFile(dataFile.systemPath));
      item.append(open, ` ${dataFile.systemPath} (${dataFile.bytes} bytes; here ${dataFile.path})`);
      this.root.querySelector('#sequenceFiles').append(item);
    }
    this.onFinished();
  }

  status(text) {
    this.root.querySelector('#sequenceStatus').textContent = text;
  }

  // A sequenceLine event: a line starts or ends.
  line(event) {
    let row = this.rows.get(event.line);
    if (!row) {
      row = element('tr');
      row.append(
        element('td', 'number', String(event.line)),
        element('td', 'text', event.text),
        element('td', 'phase'),
        element('td', 'clock'),
        element('td', 'editor'),
      );
      this.rows.set(event.line, row);
      this.root.querySelector('#sequenceProgress tbody').append(row);
    }
    row.classList.toggle('running', event.phase === 'start');
    row.classList.toggle('done', event.phase === 'end');
    row.querySelector('.phase').textContent = event.phase === 'start' ? 'running' : 'done';
    row.querySelector('.clock').textContent = clockText(event.clockMs);
    if (event.editor) {
      const editor = row.querySelector('.editor');
      editor.textContent = event.editor;
      editor.title = event.editor;
    }
    row.scrollIntoView({ block: 'nearest' });
  }
}
