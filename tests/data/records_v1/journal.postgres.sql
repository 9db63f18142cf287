--
-- PostgreSQL database dump
--


-- Dumped from database version 15.18 (Debian 15.18-0+deb12u1)
-- Dumped by pg_dump version 15.18 (Debian 15.18-0+deb12u1)

SET statement_timeout = 0;
SET lock_timeout = 0;
SET idle_in_transaction_session_timeout = 0;
SET client_encoding = 'UTF8';
SET standard_conforming_strings = on;
SELECT pg_catalog.set_config('search_path', '', false);
SET check_function_bodies = false;
SET xmloption = content;
SET client_min_messages = warning;
SET row_security = off;

SET default_tablespace = '';

SET default_table_access_method = heap;

--
-- Name: machine_codes; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.machine_codes (
    id bigint NOT NULL,
    machine_code text NOT NULL,
    code_value integer NOT NULL,
    production_year text NOT NULL,
    batch text NOT NULL,
    sequence integer NOT NULL,
    type_index integer NOT NULL,
    type_code integer NOT NULL,
    type_text text NOT NULL,
    claimed_at text NOT NULL,
    bench text NOT NULL,
    operator_name text NOT NULL,
    port text NOT NULL,
    outcome text DEFAULT 'pending'::text NOT NULL,
    concluded_at text,
    CONSTRAINT machine_codes_machine_code_check CHECK ((length(machine_code) = 7)),
    CONSTRAINT machine_codes_outcome_check CHECK ((outcome = ANY (ARRAY['pending'::text, 'confirmed'::text, 'no_answer'::text, 'refused'::text]))),
    CONSTRAINT machine_codes_sequence_check CHECK (((sequence >= 0) AND (sequence <= 9999)))
);


--
-- Name: machine_codes_id_seq; Type: SEQUENCE; Schema: public; Owner: -
--

ALTER TABLE public.machine_codes ALTER COLUMN id ADD GENERATED ALWAYS AS IDENTITY (
    SEQUENCE NAME public.machine_codes_id_seq
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1
);


--
-- Name: schema_version; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.schema_version (
    version integer NOT NULL
);


--
-- Name: test_records; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.test_records (
    id bigint NOT NULL,
    recorded_at text NOT NULL,
    bench text NOT NULL,
    operator_name text NOT NULL,
    machine_code text NOT NULL,
    action text NOT NULL,
    CONSTRAINT test_records_machine_code_check CHECK ((length(machine_code) = 7))
);


--
-- Name: test_records_id_seq; Type: SEQUENCE; Schema: public; Owner: -
--

ALTER TABLE public.test_records ALTER COLUMN id ADD GENERATED ALWAYS AS IDENTITY (
    SEQUENCE NAME public.test_records_id_seq
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1
);


--
-- Name: test_values; Type: TABLE; Schema: public; Owner: -
--

CREATE TABLE public.test_values (
    record_id bigint NOT NULL,
    ordinal integer NOT NULL,
    name text NOT NULL,
    value text NOT NULL
);


--
-- Data for Name: machine_codes; Type: TABLE DATA; Schema: public; Owner: -
--

COPY public.machine_codes (id, machine_code, code_value, production_year, batch, sequence, type_index, type_code, type_text, claimed_at, bench, operator_name, port, outcome, concluded_at) FROM stdin;
4	2630017	2630017	26	3	17	4	33	RM20T数字手持机UHF403~470MHz（列调型）	2026-12-18T02:49:36.022Z	线二, "东"	li	COM2 /dev/ttyUSB1	pending	\N
1	0810001	810001	08	1	1	4	33	RM20T数字手持机UHF403~470MHz（列调型）	2026-12-18T02:49:36.015Z	line-1-bench-2	wang	COM1 /dev/ttyUSB0	confirmed	2026-12-18T02:49:36.022Z
2	0810002	810002	08	1	2	4	33	RM20T数字手持机UHF403~470MHz（列调型）	2026-12-18T02:49:36.016Z	line-1-bench-2	wang	COM1 /dev/ttyUSB0	no_answer	2026-12-18T02:49:36.023Z
3	0810003	810003	08	1	3	4	33	CTT4 "车载台", 450MHz	2026-12-18T02:49:36.021Z	线二, "东"	li	/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0	refused	2026-12-18T02:49:36.023Z
\.


--
-- Data for Name: schema_version; Type: TABLE DATA; Schema: public; Owner: -
--

COPY public.schema_version (version) FROM stdin;
1
\.


--
-- Data for Name: test_records; Type: TABLE DATA; Schema: public; Owner: -
--

COPY public.test_records (id, recorded_at, bench, operator_name, machine_code, action) FROM stdin;
1	2026-12-18T02:49:36.023Z	line-1-bench-2	wang	0810001	read_all
2	2026-12-18T02:49:36.025Z	line-1-bench-2	wang	0810001	readings
3	2026-12-18T02:49:36.026Z	line-1-bench-2	wang	0810002	transmitter
4	2026-12-18T02:49:36.027Z	线二, "东"	li	2630017	field_strength
5	2026-12-18T02:49:36.028Z	线二, "东"	li	2630017	squelch
6	2026-12-18T02:49:36.028Z	线二, "东"	li	2630017	write_all
\.


--
-- Data for Name: test_values; Type: TABLE DATA; Schema: public; Owner: -
--

COPY public.test_values (record_id, ordinal, name, value) FROM stdin;
1	0	发射频率01	4030000
1	1	接收频率01	4030000
1	2	功率控制A1	180
1	3	功率控制A2	88
2	0	场强电压	1850
2	1	电源电量	742
2	2	数据质量	理想--236
2	3	SQ门限值	480
2	4	驻波数据	0
3	0	发射模式	数字电台1
3	1	发射	打开
4	0	设置	第一格场强 -116dBm
5	0	设置	=SQ默认门限, "quoted"
\.


--
-- Name: machine_codes_id_seq; Type: SEQUENCE SET; Schema: public; Owner: -
--

SELECT pg_catalog.setval('public.machine_codes_id_seq', 4, true);


--
-- Name: test_records_id_seq; Type: SEQUENCE SET; Schema: public; Owner: -
--

SELECT pg_catalog.setval('public.test_records_id_seq', 6, true);


--
-- Name: machine_codes machine_code_unique; Type: CONSTRAINT; Schema: public; Owner: -
--

ALTER TABLE ONLY public.machine_codes
    ADD CONSTRAINT machine_code_unique UNIQUE (machine_code);


--
-- Name: machine_codes machine_codes_pkey; Type: CONSTRAINT; Schema: public; Owner: -
--

ALTER TABLE ONLY public.machine_codes
    ADD CONSTRAINT machine_codes_pkey PRIMARY KEY (id);


--
-- Name: test_records test_records_pkey; Type: CONSTRAINT; Schema: public; Owner: -
--

ALTER TABLE ONLY public.test_records
    ADD CONSTRAINT test_records_pkey PRIMARY KEY (id);


--
-- Name: test_values test_values_pkey; Type: CONSTRAINT; Schema: public; Owner: -
--

ALTER TABLE ONLY public.test_values
    ADD CONSTRAINT test_values_pkey PRIMARY KEY (record_id, ordinal);


--
-- Name: machine_codes_batch; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX machine_codes_batch ON public.machine_codes USING btree (production_year, batch, sequence);


--
-- Name: machine_codes_claimed; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX machine_codes_claimed ON public.machine_codes USING btree (claimed_at);


--
-- Name: test_records_code; Type: INDEX; Schema: public; Owner: -
--

CREATE INDEX test_records_code ON public.test_records USING btree (machine_code, recorded_at);


--
-- Name: test_values test_values_record_id_fkey; Type: FK CONSTRAINT; Schema: public; Owner: -
--

ALTER TABLE ONLY public.test_values
    ADD CONSTRAINT test_values_record_id_fkey FOREIGN KEY (record_id) REFERENCES public.test_records(id) ON DELETE CASCADE;


--
-- PostgreSQL database dump complete
--


